#include "ui/kit/tracktable/TrackListWaveforms.h"

#include <algorithm>

#include "audio/deck/AnalysisCache.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

TrackListWaveforms::TrackListWaveforms(BackgroundWork& work, Loader loader, QObject* parent)
    : QObject(parent), m_work(work), m_loader(std::move(loader)) {
    if (!m_loader) {
        m_loader = [](const QUuid& track, const QString& file) -> std::optional<Waveform> {
            auto entry = AnalysisCache::load(track, file);
            if (!entry)
                return std::nullopt;
            return std::move(entry->waveform);
        };
    }
    connect(&AnalysisCache::notifier(), &AnalysisCache::Notifier::didStore, this, &TrackListWaveforms::analysisStored,
            Qt::QueuedConnection);
}

void TrackListWaveforms::request(const QUuid& track, const QString& audioFile, std::function<void(Shared)> done) {
    const Key key{track, audioFile};
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) {
        done(*it);
        return;
    }
    if (!m_waiting.join(key, std::move(done)))
        return;
    ++m_loads;
    const int revision = m_revisions.value(track, 0);
    m_work.run(
        BackgroundWork::Priority::background,
        [loader = m_loader, track, audioFile]() -> Shared {
            auto waveform = loader(track, audioFile);
            if (!waveform)
                return nullptr;
            return std::make_shared<const Waveform>(waveform->reduced(points));
        },
        this, [this, key, revision](Shared result) { finish(key, revision, std::move(result)); });
}

void TrackListWaveforms::finish(const Key& key, int revision, Shared result) {
    const auto callbacks = m_waiting.take(key);
    if (m_revisions.value(key.id, 0) != revision) {
        // The analysis was stored again while this load ran: ask afresh, first caller first.
        for (const auto& done : callbacks)
            request(key.id, key.file, done);
        return;
    }
    m_cache.insert(key, result);
    std::erase(m_order, key);
    m_order.push_back(key);
    while (m_order.size() > size_t(capacity)) {
        m_cache.remove(m_order.front());
        m_order.pop_front();
    }
    for (const auto& done : callbacks)
        done(result);
}

void TrackListWaveforms::analysisStored(const QUuid& track) {
    if (track.isNull())
        return;
    m_revisions[track] += 1;
    std::erase_if(m_order, [this, &track](const Key& key) {
        if (key.id != track)
            return false;
        m_cache.remove(key);
        return true;
    });
    emit changed(track);
}

}  // namespace marovelle
