#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <vector>

namespace marovelle {

class BackgroundWork;

// Decoded cover images by address, shared by every view that shows covers. A cover is read
// once off the main thread; askers of a cover already loading wait for that load. Main thread.
class ArtworkCache : public QObject {
    Q_OBJECT

public:
    static constexpr int capacity = 64;

    explicit ArtworkCache(BackgroundWork& work, QObject* parent = nullptr);

    // The cover for the address, handed to `done` on the main thread; a null image when the
    // file cannot be read as an image.
    void image(const QUrl& url, std::function<void(QImage)> done);

private:
    BackgroundWork& m_work;
    QCache<QUrl, QImage> m_images{capacity};
    QHash<QUrl, std::vector<std::function<void(QImage)>>> m_loading;
};

}  // namespace marovelle
