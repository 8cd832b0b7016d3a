#include "ui/dj/ArtworkBlur.h"

#include "platform/work/BackgroundWork.h"

namespace marovelle {

ArtworkBlur::ArtworkBlur(BackgroundWork& work, QObject* parent) : QObject(parent), m_work(work) {}

QImage ArtworkBlur::blurred(const QImage& cover, int side) {
    if (cover.isNull())
        return {};
    const QImage small = cover.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .scaled(12, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return small.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ArtworkBlur::blur(const QImage& cover, std::function<void(QImage)> done) {
    const qint64 key = cover.cacheKey();
    if (const QImage* cached = m_backdrops.object(key)) {
        done(*cached);
        return;
    }
    m_work.run(
        BackgroundWork::Priority::normal, [cover] { return blurred(cover); }, this,
        [this, key, done = std::move(done)](QImage backdrop) {
            m_backdrops.insert(key, new QImage(backdrop));
            done(backdrop);
        });
}

}  // namespace marovelle
