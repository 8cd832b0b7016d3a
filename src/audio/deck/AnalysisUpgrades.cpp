#include "audio/deck/AnalysisUpgrades.h"

#include <algorithm>

#include "audio/core/TrackAudio.h"
#include "audio/deck/AnalysisCache.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

AnalysisUpgrades::AnalysisUpgrades(BackgroundWork& work, QObject* parent) : QObject(parent), m_work(work) {}

void AnalysisUpgrades::remember(const QUuid& track, const QString& file) {
    if (int(m_pending.size()) >= capacity ||
        std::ranges::any_of(m_pending, [&](const auto& entry) { return entry.first == track; }))
        return;
    m_pending.emplace_back(track, file);
}

void AnalysisUpgrades::drain() {
    std::vector<std::pair<QUuid, QString>> taken = std::exchange(m_pending, {});
    if (taken.empty())
        return;
    std::reverse(taken.begin(), taken.end());  // taken from the back, in the table's order
    next(std::move(taken));
}

void AnalysisUpgrades::next(std::vector<std::pair<QUuid, QString>> rest) {
    while (!rest.empty()) {
        const Stance now = stance ? stance() : Stance::free;
        if (now == Stance::critical)
            break;
        const auto [track, file] = rest.back();
        rest.pop_back();
        // A live performance at the protective stance skips the entry for good.
        if (now == Stance::protective && live && live())
            continue;
        m_work.run(BackgroundWork::Priority::idle, [track, file] { upgrade(track, file); }, this,
                   [this, rest = std::move(rest)]() mutable { next(std::move(rest)); });
        return;
    }
    emit drained();
}

void AnalysisUpgrades::upgrade(const QUuid& track, const QString& file) {
    const auto entry = AnalysisCache::load(track, file);
    if (!entry || !entry->legacyBands)
        return;
    const auto opened = TrackAudio::open(file);
    if (!opened)
        return;
    (*opened)->decode();
    const std::optional<Waveform> waveform = (*opened)->makeWaveform(100, false).waveform;
    if (!waveform)
        return;
    // Read again: the grid and tempo of the entry as it is now.
    const auto again = AnalysisCache::load(track, file);
    AnalysisCache::Entry upgraded;
    upgraded.waveform = *waveform;
    if (again) {
        upgraded.estimatedBPM = again->estimatedBPM;
        upgraded.grid = again->grid;
        upgraded.gridInputBPM = again->gridInputBPM;
    }
    AnalysisCache::store(upgraded, track, file);
}

}  // namespace marovelle
