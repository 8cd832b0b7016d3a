#include "ui/library/ArtworkCache.h"

#include "platform/work/BackgroundWork.h"

namespace marovelle {

ArtworkCache::ArtworkCache(BackgroundWork& work, QObject* parent) : QObject(parent), m_work(work) {}

void ArtworkCache::image(const QUrl& url, std::function<void(QImage)> done) {
    if (const QImage* cached = m_images.object(url)) {
        done(*cached);
        return;
    }
    auto waiting = m_loading.find(url);
    if (waiting != m_loading.end()) {
        waiting->push_back(std::move(done));
        return;
    }
    m_loading.insert(url, {std::move(done)});
    const QString file = url.isLocalFile() ? url.toLocalFile() : QString();
    m_work.run(
        BackgroundWork::Priority::normal,
        [file] {
            QImage image;
            if (!file.isEmpty())
                image.load(file);
            return image;
        },
        this,
        [this, url](QImage image) {
            if (!image.isNull())
                m_images.insert(url, new QImage(image));
            for (const auto& answer : m_loading.take(url))
                answer(image);
        });
}

}  // namespace marovelle
