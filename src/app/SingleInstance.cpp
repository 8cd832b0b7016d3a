#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <algorithm>

#include "app/InstanceChannel.h"
#include "platform/files/FileSystem.h"
#include "text/TextLookup.h"

namespace marovelle {

std::expected<SingleInstance, QString> SingleInstance::claim(const QString& dataFolder, const QList<QUrl>& links,
                                                             int patienceMs) {
    SingleInstance instance;
    if (const auto path = InstanceChannel::socketPath(dataFolder))
        instance.m_socketPath = *path;
    else
        instance.m_socketProblem = path.error();

    if (auto created = FileSystem::createPrivateFolder(dataFolder); !created)
        return std::unexpected(localizedText(QStringLiteral("Der Datenordner {0} lässt sich nicht anlegen: {1}"),
                                             {dataFolder, created.error().description()}));
    const QString lockPath = QDir(dataFolder).filePath(lockFileName);
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        auto lock = LockFile::tryAcquire(lockPath);
        if (!lock)
            return std::unexpected(localizedText(QStringLiteral("Der Datenordner {0} lässt sich nicht sperren: {1}"),
                                                 {dataFolder, lock.error().description()}));
        if (*lock) {
            instance.m_lock = std::move(*lock);
            return instance;
        }
        // Another launch runs on this folder. It listens once its window is up; until then,
        // and while it is busy or ending, ask again.
        if (instance.m_socketPath.isEmpty())
            return std::unexpected(localizedText(
                QStringLiteral("Marovelle läuft schon mit diesem Datenordner. Die Übergabe ist nicht möglich: {0}"),
                {instance.m_socketProblem}));
        const int wait = int(std::clamp<qint64>(deadline.remainingTime(), 0, 10000));
        switch (InstanceChannel::handOver(instance.m_socketPath, links, wait)) {
            case InstanceChannel::HandOver::delivered: return instance;
            case InstanceChannel::HandOver::foreignListener:
                return std::unexpected(localizedText(
                    QStringLiteral("An Marovelles Adresse {0} wartet ein Programm eines anderen Benutzers. Es bekommt nichts."),
                    {instance.m_socketPath}));
            case InstanceChannel::HandOver::noListener:
            case InstanceChannel::HandOver::noAnswer: break;
        }
        if (deadline.hasExpired())
            return std::unexpected(
                localizedText(QStringLiteral("Marovelle läuft schon mit diesem Datenordner, antwortet aber nicht.")));
        QThread::msleep(50);
    }
}

}  // namespace marovelle
