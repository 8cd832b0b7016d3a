#include "ui/kit/tracktable/TrackThumbnails.h"

#include <QImageReader>

#include "platform/work/BackgroundWork.h"
#include "ui/kit/ArtworkCache.h"

namespace marovelle {

TrackThumbnails::TrackThumbnails(BackgroundWork& work, ArtworkCache& artwork, QObject* parent)
    : QObject(parent), m_work(work), m_artwork(artwork) {}

void TrackThumbnails::request(const QUrl& url, std::function<void(const QImage&)> done) {
    if (const auto it = m_images.constFind(url); it != m_images.constEnd()) {
        done(*it);
        return;
    }
    if (!m_waiting.join(url, std::move(done)))
        return;
    ++m_loads;
    if (url.isLocalFile()) {
        const QString file = url.toLocalFile();
        m_work.run(BackgroundWork::Priority::background, [file] { return makeThumbnail(file); }, this,
                   [this, url](const QImage& image) { finish(url, image); });
        return;
    }
    m_artwork.image(url, [this, url](const QImage& image) { finish(url, image); });
}

QImage TrackThumbnails::makeThumbnail(const QString& file) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // The stored size is before the orientation is applied; a turn swaps the sides.
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    if (size.isValid() && (size.width() > maximumPixels || size.height() > maximumPixels)) {
        const QSize scaled = size.scaled(maximumPixels, maximumPixels, Qt::KeepAspectRatio);
        // The reader scales before it turns the picture.
        reader.setScaledSize(reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
                                 ? scaled.transposed()
                                 : scaled);
    }
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > maximumPixels || image.height() > maximumPixels))
        image = image.scaled(maximumPixels, maximumPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void TrackThumbnails::finish(const QUrl& url, const QImage& image) {
    if (!image.isNull()) {
        if (m_order.size() >= size_t(capacity)) {
            m_images.remove(m_order.front());
            m_order.pop_front();
        }
        m_images.insert(url, image);
        m_order.push_back(url);
    }
    m_waiting.finish(url, image);
}

}  // namespace marovelle
