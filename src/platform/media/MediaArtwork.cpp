#include "platform/media/MediaArtwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <atomic>

namespace marovelle {

MediaArtwork::MediaArtwork(QString path, qint64 source)
    : m_path(std::move(path)), m_url(QUrl::fromLocalFile(m_path)), m_source(source) {}

MediaArtwork::~MediaArtwork() { QFile::remove(m_path); }

std::shared_ptr<const MediaArtwork> MediaArtwork::write(const QByteArray& jpeg, qint64 source, const QString& folder) {
    if (jpeg.isEmpty() || !QDir().mkpath(folder))
        return nullptr;
    // A new name per picture: clients keep what they read under a name.
    static std::atomic<quint64> counter{0};
    const QString path = QDir(folder).filePath(
        QStringLiteral("cover-%1-%2.jpg").arg(QCoreApplication::applicationPid()).arg(++counter));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit())
        return nullptr;
    return std::shared_ptr<const MediaArtwork>(new MediaArtwork(path, source));
}

}  // namespace marovelle
