#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "library/model/Waveform.h"

namespace marovelle {

class BackgroundWork;

// Bitmaps of list waveforms at a given size and display scale: three coloured bands per
// pixel column, the part of each bar above the loudness body shaded. Drawn off the main
// thread; the 72 most recently drawn are kept.
class TrackListWaveformImages : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 72;

    explicit TrackListWaveformImages(BackgroundWork& work, QObject* parent = nullptr);

    // `done` gets the bitmap on the main thread: inside the call when it is cached and the
    // caller is on the main thread, else once drawn. Never called when nothing can be
    // drawn, nor once `context` is gone.
    void image(std::shared_ptr<const Waveform> waveform, double width, double height, double scale,
               QObject* context, std::function<void(const QImage&)> done);
    // Any thread.
    QImage cachedImage(const Waveform& waveform, double width, double height, double scale) const;

    // "<UUID>|<width>|<height>|<scale>", each number cut to a whole number.
    static QString key(const QUuid& waveform, double width, double height, double scale);
    // None below 3 pixels either way or with fewer than 2 points.
    static std::optional<QImage> render(const Waveform& waveform, double width, double height, double scale);

private:
    // Shared with the renders under way, which may end after the cache is gone.
    struct Store {
        std::mutex lock;  // guards the two below
        QHash<QString, QImage> images;
        std::deque<QString> order;
        void put(const QString& key, const QImage& image);
        QImage find(const QString& key);
    };

    BackgroundWork& m_work;
    std::shared_ptr<Store> m_store = std::make_shared<Store>();
};

}  // namespace marovelle
