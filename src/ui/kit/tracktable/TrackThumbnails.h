#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

#include "ui/kit/JoinedLoads.h"

namespace marovelle {

class ArtworkCache;
class BackgroundWork;

// The small cover images of the track list's rows, by artwork address. Image files are
// decoded off the main thread at 96 pixels at most; other addresses come from the artwork
// cache at the size it holds. At most 800 are kept, the first stored leaves first, and a
// load already running is joined. Main thread.
class TrackThumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 800;
    static constexpr int maximumPixels = 96;

    TrackThumbnails(BackgroundWork& work, ArtworkCache& artwork, QObject* parent = nullptr);

    // The cached thumbnail or a null image; neither loads nor refreshes anything.
    QImage image(const QUrl& url) const { return m_images.value(url); }
    // `done` gets the thumbnail, or a null image when none could be made; at once when cached.
    void request(const QUrl& url, std::function<void(const QImage&)> done);
    // The thumbnail of an image file, upright, 96 pixels on its longer side at most.
    static QImage makeThumbnail(const QString& file);

    // How many loads were started (tests check that waiting requests share one).
    int loadsStarted() const { return m_loads; }

private:
    void finish(const QUrl& url, const QImage& image);

    BackgroundWork& m_work;
    ArtworkCache& m_artwork;
    QHash<QUrl, QImage> m_images;
    std::deque<QUrl> m_order;
    JoinedLoads<QUrl, QImage> m_waiting;
    int m_loads = 0;
};

}  // namespace marovelle
