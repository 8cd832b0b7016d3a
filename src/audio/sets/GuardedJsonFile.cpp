#include "audio/sets/GuardedJsonFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "library/model/Coding.h"

namespace marovelle {

std::optional<QJsonValue> GuardedJsonFile::read() {
    QFile file(m_path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        // Nothing of it is known, so nothing may replace it.
        m_blocked = true;
        return std::nullopt;
    }
    m_readBytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_blocked = true;
        return std::nullopt;
    }
    auto parsed = parseJson(m_readBytes);
    if (!parsed) {
        refuse();
        return std::nullopt;
    }
    return *parsed;
}

bool GuardedJsonFile::setAside() {
    const QFileInfo info(m_path);
    const QDir folder = info.dir();
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? QStringLiteral("unlesbar-%1").arg(info.fileName())
                                    : QStringLiteral("unlesbar-%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        QFile copy(folder.filePath(name));
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (copy.exists())
                continue;  // an earlier copy may hold another broken document
            return false;
        }
        if (copy.write(*m_pendingAside) != m_pendingAside->size() || !copy.flush()) {
            copy.close();
            copy.remove();
            return false;
        }
        m_asidePath = copy.fileName();
        m_pendingAside.reset();
        return true;
    }
    return false;
}

bool GuardedJsonFile::write(const QByteArray& bytes) {
    if (m_blocked)
        return false;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    if (m_pendingAside && !setAside())
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

}  // namespace marovelle
