#include "ui/kit/ArtworkCache.h"

#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

#include "platform/work/BackgroundWork.h"

namespace marovelle {

ArtworkCache::ArtworkCache(BackgroundWork& work, QObject* parent)
    : QObject(parent), m_work(work), m_network(new QNetworkAccessManager(this)) {}

ArtworkCache::~ArtworkCache() = default;

void ArtworkCache::image(const QUrl& url, std::function<void(const QImage&)> done) {
    if (const auto it = m_images.constFind(url); it != m_images.constEnd()) {
        done(*it);
        return;
    }
    if (!m_waiting.join(url, std::move(done)))
        return;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        m_work.run(
            BackgroundWork::Priority::background,
            [path] {
                QImageReader reader(path);
                reader.setAutoTransform(true);
                return reader.read();
            },
            this, [this, url](const QImage& image) { finish(url, image); });
        return;
    }
    QNetworkReply* reply = m_network->get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        const QByteArray data = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        if (data.isEmpty()) {
            finish(url, {});
            return;
        }
        m_work.run(
            BackgroundWork::Priority::background, [data] { return QImage::fromData(data); }, this,
            [this, url](const QImage& image) { finish(url, image); });
    });
}

void ArtworkCache::finish(const QUrl& url, const QImage& image) {
    if (!image.isNull()) {
        m_images.insert(url, image);
        m_order.push_back(url);
        while (m_order.size() > size_t(capacity)) {
            m_images.remove(m_order.front());
            m_order.erase(m_order.begin());
        }
    }
    m_waiting.finish(url, image);
}

}  // namespace marovelle
