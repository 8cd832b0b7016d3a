#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <vector>

#include "ui/kit/JoinedLoads.h"

class QNetworkAccessManager;

namespace marovelle {

class BackgroundWork;

// Cover images by their location, decoded off the main thread and kept; loads of one location
// never run twice at the same time. The application owns the one cache; main thread only.
class ArtworkCache : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const QImage&)>;

    explicit ArtworkCache(BackgroundWork& work, QObject* parent = nullptr);

    // The image at `url` (a file or a web address): a kept one at once, else when its load
    // ends, which a second asker waits for too; a null image when it cannot be read.
    void image(const QUrl& url, Done done);
    bool holds(const QUrl& url) const { return m_images.contains(url); }

private:
    void loaded(const QUrl& url, const QImage& image);

    BackgroundWork& m_work;
    QNetworkAccessManager* m_network = nullptr;
    QCache<QUrl, QImage> m_images;
    JoinedLoads<QUrl, QImage> m_waiting;
};

}  // namespace marovelle
