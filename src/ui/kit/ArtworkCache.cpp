#include "ui/kit/ArtworkCache.h"

#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "platform/work/BackgroundWork.h"

namespace marovelle {

namespace {
// In kilobytes of decoded pixels.
constexpr int cacheKilobytes = 64 * 1024;
}  // namespace

ArtworkCache::ArtworkCache(BackgroundWork& work, QObject* parent) : QObject(parent), m_work(work) {
    m_images.setMaxCost(cacheKilobytes);
}

void ArtworkCache::image(const QUrl& url, Done done) {
    if (const QImage* kept = m_images.object(url)) {
        done(*kept);
        return;
    }
    if (!m_waiting.join(url, std::move(done)))
        return;
    if (url.isLocalFile() || url.scheme().isEmpty()) {
        m_work.run(
            BackgroundWork::Priority::normal, [path = url.isLocalFile() ? url.toLocalFile() : url.toString()] {
                // Photos come upright.
                QImageReader reader(path);
                reader.setAutoTransform(true);
                return reader.read();
            },
            this, [this, url](const QImage& image) { loaded(url, image); });
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply* reply = m_network->get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, url, reply] {
        reply->deleteLater();
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        m_work.run(
            BackgroundWork::Priority::normal, [bytes] { return QImage::fromData(bytes); }, this,
            [this, url](const QImage& image) { loaded(url, image); });
    });
}

void ArtworkCache::loaded(const QUrl& url, const QImage& image) {
    if (!image.isNull())
        m_images.insert(url, new QImage(image), std::max<int>(1, int(image.sizeInBytes() / 1024)));
    m_waiting.finish(url, image);
}

}  // namespace marovelle
