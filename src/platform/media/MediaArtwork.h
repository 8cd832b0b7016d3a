#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

namespace marovelle {

// A cover as the desktop's media controls read it: a picture file written once and removed
// again when the artwork goes. One object per image, so a refresh that keeps the image keeps
// the file.
class MediaArtwork {
public:
    // Writes the encoded picture `jpeg` into `folder`; none when it is empty or the file cannot
    // be written. `source` names the image it was made from.
    static std::shared_ptr<const MediaArtwork> write(const QByteArray& jpeg, qint64 source, const QString& folder);
    ~MediaArtwork();
    MediaArtwork(const MediaArtwork&) = delete;
    MediaArtwork& operator=(const MediaArtwork&) = delete;

    const QUrl& url() const { return m_url; }
    // The image the file was made from.
    qint64 source() const { return m_source; }

private:
    MediaArtwork(QString path, qint64 source);

    QString m_path;
    QUrl m_url;
    qint64 m_source = 0;
};

}  // namespace marovelle
