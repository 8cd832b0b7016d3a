#include "audio/deck/DeckGrid.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "audio/deck/AnalysisCache.h"
#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckEffects.h"
#include "audio/deck/DeckLoader.h"
#include "audio/deck/DeckMarks.h"
#include "audio/deck/DeckSync.h"
#include "audio/deck/StructureMarker.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

using Op = B2BAction::Operation;

// Half away from zero, to two decimals.
double roundedBPM(double bpm) { return std::round(bpm * 100) / 100; }

}  // namespace

// MARK: measuring

std::optional<double> DeckGrid::secondsPerBeat() const {
    const auto bpm = m_deck.state().bpm();
    if (!bpm || !std::isfinite(*bpm) || *bpm <= 0)
        return std::nullopt;
    return 60 / *bpm;
}

std::optional<double> DeckGrid::effectiveBPM() const {
    const auto bpm = m_deck.state().bpm();
    if (!bpm)
        return std::nullopt;
    return *bpm * (1 + m_deck.controls()->pitch() / 100);
}

std::optional<double> DeckGrid::quantizeStep() const {
    const auto beat = secondsPerBeat();
    if (!m_deck.state().gridDetected() || !beat || *beat <= 0)
        return std::nullopt;
    return m_deck.settings().quantizeResolution * *beat;
}

double DeckGrid::quantize(double position) const {
    const auto step = quantizeStep();
    if (!step)
        return position;
    const double offset = m_deck.state().gridOffset();
    return offset + std::round((position - offset) / *step) * *step;
}

std::optional<DeckGrid::BeatCount> DeckGrid::beatCount(double position) const {
    const auto beat = secondsPerBeat();
    if (!m_deck.state().gridDetected() || !beat || !std::isfinite(position))
        return std::nullopt;
    const auto b = static_cast<long long>(std::floor((position - m_deck.state().gridOffset()) / *beat));
    const auto floorDiv = [](long long a, long long n) { return a >= 0 ? a / n : -((-a + n - 1) / n); };
    const long long bar = floorDiv(b, 4);
    const long long phrase = floorDiv(bar, 16);
    return BeatCount{int(bar + 1), int(((b % 4) + 4) % 4 + 1), int(phrase + 1)};
}

QString DeckGrid::gridStatusText() const {
    const DeckState& state = m_deck.state();
    if (gridIsManual == true)
        return localizedText(QStringLiteral("Manuell gesetzt"));
    if (state.gridDetected() && !gridAnalysisVersion)
        return localizedText(QStringLiteral("Altes Raster · neu prüfen"));
    if (!state.gridDetected())
        return localizedText(QStringLiteral("Kein Raster"));
    if (state.gridConfidence() > 0.65) {
        if (state.gridDownbeatConfidence() && *state.gridDownbeatConfidence() < 0.6)
            return localizedText(QStringLiteral("Stabiler Beat · Eins unsicher"));
        return localizedText(QStringLiteral("Stabiler Beat"));
    }
    return localizedText(QStringLiteral("Unsicher · bitte prüfen"));
}

bool DeckGrid::gridIsReliable() const {
    const DeckState& state = m_deck.state();
    return state.gridDetected() && state.gridConfidence() > 0.65 &&
           (gridIsManual == true || !state.gridDownbeatConfidence() || *state.gridDownbeatConfidence() >= 0.6);
}

std::optional<double> DeckGrid::checkedBPM() const {
    return pendingGrid ? std::optional(pendingGrid->bpm) : m_deck.state().bpm();
}

// MARK: manual edits

void DeckGrid::markManual() {
    pendingGrid.reset();
    gridIsManual = true;
    gridAnalysisVersion.reset();
    ++gridRevision;
}

void DeckGrid::setBPM(double bpm) {
    if (m_deck.offer(Op::setBPM, {bpm}) || !(bpm > 20 && bpm < 400))
        return;
    DeckState& state = m_deck.state();
    state.setBpm(roundedBPM(bpm));
    state.setGridDetected(true);
    markManual();
    state.setGridConfidence(std::max(state.gridConfidence(), 0.6));
    m_deck.pulse(DJDeck::Pulse::confirm);
    m_deck.saveMemory();
}

void DeckGrid::scaleBPM(double factor) {
    if (m_deck.offer(Op::scaleBPM, {factor}))
        return;
    if (const auto bpm = m_deck.state().bpm())
        setBPM(*bpm * factor);
}

void DeckGrid::setGridHere() {
    if (m_deck.offer(Op::setGridHere))
        return;
    const auto beat = secondsPerBeat();
    if (!beat)
        return;
    DeckState& state = m_deck.state();
    state.setGridOffset(std::fmod(m_deck.motion()->position(), 4 * *beat));
    state.setGridDetected(true);
    markManual();
    state.setGridConfidence(1.0);
    state.setGridDownbeatConfidence(1.0);
    m_deck.pulse(DJDeck::Pulse::press);
    m_deck.saveMemory();
}

void DeckGrid::nudgeGrid(double seconds) {
    if (m_deck.offer(Op::nudgeGrid, {seconds}) || !std::isfinite(seconds))
        return;
    const auto beat = secondsPerBeat();
    if (!beat)
        return;
    DeckState& state = m_deck.state();
    const double bar = 4 * *beat;
    double offset = std::fmod(state.gridOffset() + seconds, bar);
    if (offset < 0)
        offset += bar;
    state.setGridOffset(offset);
    state.setGridDetected(true);
    markManual();
    m_deck.saveMemory();
}

void DeckGrid::shiftDownbeat(int beats) {
    if (m_deck.offer(Op::shiftDownbeat, {double(beats)}))
        return;
    const auto beat = secondsPerBeat();
    if (!beat)
        return;
    nudgeGrid(beats * *beat);
    m_deck.state().setGridDownbeatConfidence(1.0);
    m_deck.saveMemory();
    m_deck.pulse(DJDeck::Pulse::press);
}

void DeckGrid::restoreGrid() {
    if (m_deck.offer(Op::restoreGrid))
        return;
    DeckState& state = m_deck.state();
    const auto backup = state.gridBackup();
    if (state.isPlaying() || state.isLoading() || state.isAnalyzingGrid() || !backup)
        return;
    m_deck.sync().clearSync();
    state.setBpm(backup->bpm);
    state.setGridOffset(backup->offset);
    state.setGridDetected(true);
    state.setGridConfidence(0);
    state.setGridBackup(std::nullopt);
    markManual();
    refreshGridDerived();
    m_deck.pushFXConfiguration();
    state.setGridAnalysisMessage(
        localizedText(QStringLiteral("Vorheriges Raster wiederhergestellt und vor Neuanalyse geschützt.")));
    m_deck.saveMemory();
}

void DeckGrid::tapTempo() {
    if (m_deck.offer(Op::tapTempo))
        return;
    const double now = m_deck.now();
    if (!m_taps.empty() && now - m_taps.back() > 2.0)
        m_taps.clear();
    m_taps.push_back(now);
    const std::size_t before = m_taps.size() - 1;
    if (before == 0) {
        setGridHere();
        return;
    }
    if (before == 1) {
        m_deck.pulse(DJDeck::Pulse::press);
        return;
    }
    const std::size_t intervals = std::min<std::size_t>(m_taps.size() - 1, 7);
    const double mean = (m_taps.back() - m_taps[m_taps.size() - 1 - intervals]) / double(intervals);
    if (!(mean > 0.2 && mean < 2.0))
        return;
    double tempo = 60 / mean;
    while (tempo < 70)
        tempo *= 2;
    while (tempo > 190)
        tempo /= 2;
    setBPM(tempo);
}

// MARK: analysis

void DeckGrid::refreshGridDerived() {
    DeckState& state = m_deck.state();
    const auto beat = secondsPerBeat();
    if (state.waveform())
        m_deck.marks().detectedMarkers =
            detectStructureMarkers(*state.waveform(), state.duration(), beat, state.gridOffset());
    if (beat)
        state.setFirstKick(state.waveform()
                               ? findFirstKick(*state.waveform(), state.duration(), *beat, state.gridOffset())
                               : state.gridOffset());
    m_deck.marks().refreshMarkers();
}

void DeckGrid::adoptGrid(const BeatGrid::Result& result) {
    DeckState& state = m_deck.state();
    if (state.gridDetected() && !state.gridBackup() && state.bpm())
        state.setGridBackup(DJMemory::GridBackup{state.gridOffset(), *state.bpm()});
    state.setBpm(result.bpm);
    state.setGridOffset(result.firstBeat);
    state.setGridDetected(true);
    state.setGridConfidence(result.confidence);
    state.setGridDownbeatConfidence(result.downbeatConfidence);
    gridIsManual = false;
    gridAnalysisVersion = analysisVersion;
    state.setGridAnalysisMessage(
        state.gridBackup() ? std::optional(localizedText(QStringLiteral("Raster aktualisiert · vorheriges Raster gesichert.")))
                           : std::nullopt);
}

bool DeckGrid::adoptPendingGrid() {
    if (!pendingGrid)
        return false;
    const BeatGrid::Result grid = *std::exchange(pendingGrid, std::nullopt);
    adoptGrid(grid);
    refreshGridDerived();
    m_deck.pushFXConfiguration();
    m_deck.saveMemory();
    return true;
}

void DeckGrid::applyAnalysis(const std::optional<Waveform>& waveform, std::optional<double> bpm,
                             const std::optional<BeatGrid::Result>& grid, const QImage& artwork) {
    DeckState& state = m_deck.state();
    const bool keepOwn =
        waveform && state.waveform() && waveform->amplitude.size() == state.waveform()->amplitude.size();
    if (!keepOwn)
        state.setWaveform(waveform);
    if (!state.bpm())
        state.setBpm(bpm);
    state.setArtwork(artwork);
    if (grid && gridIsManual != true) {
        if (state.isPlaying()) {
            pendingGrid = grid;
            state.setGridAnalysisMessage(
                localizedText(QStringLiteral("Neues Raster bereit · wird bei SYNC oder Pause übernommen.")));
        } else {
            adoptGrid(*grid);
        }
    }
    state.setIsLoading(false);
    const auto beat = secondsPerBeat();
    if (waveform)
        m_deck.marks().detectedMarkers = detectStructureMarkers(*waveform, state.duration(), beat, state.gridOffset());
    if (state.gridDetected() && beat)
        state.setFirstKick(waveform ? findFirstKick(*waveform, state.duration(), *beat, state.gridOffset())
                                    : state.gridOffset());
    m_deck.marks().refreshMarkers();
    fillAutomaticHotCues();
    m_deck.pushFXConfiguration();
    if (grid)
        m_deck.saveMemory();
}

void DeckGrid::fillAutomaticHotCues() {
    DeckState& state = m_deck.state();
    if (!m_deck.settings().autoHotCues || !state.gridDetected())
        return;
    if (std::ranges::any_of(state.hotCues(), [](const auto& cue) { return cue.has_value(); }))
        return;
    const auto& track = state.track();
    if (track && track->memory && std::ranges::any_of(track->memory->hotCues, [](const auto& cue) { return cue.has_value(); }))
        return;
    DeckState::CueSlots positions{};
    DeckState::NameSlots names{};
    positions[0] = state.firstKick() ? *state.firstKick() : state.cuePoint();
    names[0] = QStringLiteral("Kick");
    std::vector<double> drops, breakdowns;
    for (const StructureMarker& marker : state.markers()) {
        if (marker.kind == StructureMarker::Kind::drop)
            drops.push_back(marker.time);
        else if (marker.kind == StructureMarker::Kind::breakdown)
            breakdowns.push_back(marker.time);
    }
    if (!drops.empty()) {
        positions[1] = drops[0];
        names[1] = QStringLiteral("Drop");
    }
    if (!breakdowns.empty()) {
        positions[2] = breakdowns[0];
        names[2] = QStringLiteral("Break");
    }
    if (drops.size() >= 2) {
        positions[3] = drops[1];
        names[3] = QStringLiteral("Drop 2");
    }
    state.setHotCues(positions);
    state.setHotCueNames(names);
}

void DeckGrid::reanalyzeGrid() {
    if (m_deck.offer(Op::reanalyzeGrid))
        return;
    DeckState& state = m_deck.state();
    const std::shared_ptr<TrackAudio> audio = m_deck.audio();
    if (state.isPlaying() || state.isLoading() || state.isAnalyzingGrid() || !audio || !audio->isComplete() ||
        !state.bpm())
        return;
    state.setIsAnalyzingGrid(true);
    state.setGridAnalysisMessage(std::nullopt);
    const double hint = *state.bpm();
    const int generation = m_deck.loader().loadGeneration();
    const int revision = gridRevision;
    QPointer<DJDeck> deck(&m_deck);
    m_deck.runInBackground(BackgroundWork::Priority::background, [deck, audio, hint, generation, revision] {
        const std::optional<BeatGrid::Result> found = audio->detectBeatGrid(hint);
        DJDeck::later(deck, [found, hint, generation, revision](DJDeck& deck) {
                if (deck.loader().loadGeneration() != generation)
                    return;
                DeckGrid& grid = deck.grid();
                DeckState& state = deck.state();
                state.setIsAnalyzingGrid(false);
                if (grid.gridRevision != revision || state.isPlaying()) {
                    state.setGridAnalysisMessage(localizedText(QStringLiteral("Nicht übernommen: Deck wurde bedient.")));
                    return;
                }
                if (!found) {
                    state.setGridAnalysisMessage(
                        localizedText(QStringLiteral("Kein verlässlicher Beat gefunden. Das Raster bleibt erhalten.")));
                    return;
                }
                deck.sync().clearSync();
                grid.gridIsManual = false;
                grid.applyAnalysis(state.waveform(), std::nullopt, found, state.artwork());
                state.setGridAnalysisMessage(
                    localizedText(QStringLiteral("Raster neu analysiert · Cues und Loops bleiben erhalten.")));
                if (state.waveform() && state.track()) {
                    AnalysisCache::Entry entry;
                    entry.waveform = *state.waveform();
                    entry.estimatedBPM = hint;
                    entry.grid = found;
                    entry.gridInputBPM = hint;
                    const QUuid id = state.track()->id;
                    const QString file = state.track()->url.toLocalFile();
                    deck.runInBackground(BackgroundWork::Priority::background,
                                         [entry, id, file] { AnalysisCache::store(entry, id, file); });
                }
            });
    });
}

void DeckGrid::resetForLoad() {
    gridIsManual.reset();
    gridAnalysisVersion.reset();
    ++gridRevision;
    pendingGrid.reset();
}

}  // namespace marovelle
