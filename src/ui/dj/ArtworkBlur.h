#pragma once

#include <QCache>
#include <QImage>
#include <QObject>

#include <functional>

namespace marovelle {

class BackgroundWork;

// The blurred backdrop the DJ screen draws behind a deck, made from its cover off the main
// thread and kept per cover image. Main thread.
class ArtworkBlur : public QObject {
    Q_OBJECT

public:
    explicit ArtworkBlur(BackgroundWork& work, QObject* parent = nullptr);

    // The backdrop of a cover, handed to `done` on the main thread.
    void blur(const QImage& cover, std::function<void(QImage)> done);

    // The blur itself: a small copy, smoothed twice, brought back up to `side` pixels.
    static QImage blurred(const QImage& cover, int side = 256);

private:
    BackgroundWork& m_work;
    QCache<qint64, QImage> m_backdrops{16};
};

}  // namespace marovelle
