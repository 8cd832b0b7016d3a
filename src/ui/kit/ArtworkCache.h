#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <vector>

#include "ui/kit/JoinedLoads.h"

class QNetworkAccessManager;

namespace marovelle {

class BackgroundWork;

// Decoded cover images by address: files are read off the main thread, other addresses
// fetched over the network; a load already running is joined, not repeated. Main thread.
class ArtworkCache : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 256;

    ArtworkCache(BackgroundWork& work, QObject* parent = nullptr);
    ~ArtworkCache() override;

    // `done` gets the image, or a null image when it cannot be loaded or decoded; at once
    // when the image is cached.
    void image(const QUrl& url, std::function<void(const QImage&)> done);
    QImage cached(const QUrl& url) const { return m_images.value(url); }

private:
    void finish(const QUrl& url, const QImage& image);

    BackgroundWork& m_work;
    QNetworkAccessManager* m_network = nullptr;
    QHash<QUrl, QImage> m_images;
    std::vector<QUrl> m_order;
    JoinedLoads<QUrl, QImage> m_waiting;
};

}  // namespace marovelle
