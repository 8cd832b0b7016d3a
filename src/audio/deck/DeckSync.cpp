#include "audio/deck/DeckSync.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckGrid.h"
#include "audio/deck/DeckHand.h"
#include "audio/deck/DeckLoops.h"
#include "audio/deck/DeckTransport.h"
#include "platform/work/Clock.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

using SyncState = DeckState::SyncState;

// A pitch exactly at the range is within it, whatever the last bit of the division says.
bool withinRange(std::optional<double> pitch, double range) {
    return pitch && std::isfinite(*pitch) && std::abs(*pitch) <= range + 1e-9;
}

bool validTempo(std::optional<double> bpm) { return bpm && std::isfinite(*bpm) && *bpm > 0; }

// The grid counts as trustworthy for bar alignment: set by hand, or confident enough.
bool trustedForBars(const DJDeck& deck) {
    const DeckState& state = deck.state();
    const bool manual = deck.grid().gridIsManual == true;
    return state.gridDetected() && (manual || state.gridConfidence() >= 0.35) &&
           (manual || !state.gridDownbeatConfidence() || *state.gridDownbeatConfidence() >= 0.6);
}

bool hasGrid(const DJDeck& deck) { return deck.state().gridDetected() || deck.grid().pendingGrid; }

}  // namespace

std::optional<double> DeckSync::candidatePitch(double own, double otherPlaying) {
    if (!(own > 0) || !std::isfinite(own) || !std::isfinite(otherPlaying))
        return std::nullopt;
    double best = otherPlaying;
    for (const double candidate : {otherPlaying / 2, otherPlaying * 2})
        if (std::abs(candidate / own - 1) < std::abs(best / own - 1))
            best = candidate;
    return (best / own - 1) * 100;
}

std::optional<QString> DeckSync::syncProblem(DJDeck& other, bool needsGrid) const {
    if (&other == &m_deck || !m_deck.track() || !other.track())
        return localizedText(QStringLiteral("Für SYNC beide Decks laden."));
    if (m_deck.loadError() || other.loadError())
        return localizedText(QStringLiteral("Audiodatei erneut laden, bevor SYNC möglich ist."));
    const bool loading = m_deck.isLoading() || other.isLoading();
    const auto own = m_deck.grid().checkedBPM();
    const auto theirs = other.grid().checkedBPM();
    if (!validTempo(own) || !validTempo(theirs))
        return loading ? localizedText(QStringLiteral("BPM werden noch analysiert …"))
                       : localizedText(QStringLiteral("BPM fehlen · Tempo antippen oder Raster analysieren."));
    const double range = m_deck.settings().pitchRange;
    const auto pitch = candidatePitch(*own, *theirs * (1 + other.controls()->pitch() / 100));
    if (!withinRange(pitch, range))
        return localizedText(QStringLiteral("Tempo außerhalb von ±{0} % · Tempo-Bereich erweitern."),
                             {QString::number(static_cast<long long>(std::trunc(range)))});
    if (!needsGrid)
        return std::nullopt;
    if (!hasGrid(m_deck) || !hasGrid(other))
        return loading ? localizedText(QStringLiteral("Beat-Raster wird noch analysiert …"))
                       : localizedText(QStringLiteral("Beat-Raster fehlt · BPM anklicken und Raster prüfen."));
    return std::nullopt;
}

bool DeckSync::syncPreflight(DJDeck& other, bool needsGrid) {
    if (const auto problem = syncProblem(other, needsGrid)) {
        clearSync();
        m_deck.state().setSyncMessage(*problem);
        return false;
    }
    m_deck.state().setSyncMessage(std::nullopt);
    return true;
}

bool DeckSync::matchTempo(DJDeck& other) {
    if (&other == &m_deck)
        return false;
    m_deck.grid().adoptPendingGrid();
    other.grid().adoptPendingGrid();
    const auto own = m_deck.bpm();
    const auto theirs = other.effectiveBPM();
    if (!validTempo(own) || !validTempo(theirs))
        return false;
    const auto pitch = candidatePitch(*own, *theirs);
    if (!withinRange(pitch, m_deck.settings().pitchRange))
        return false;
    if (std::abs(*pitch - m_deck.controls()->pitch()) > 0.0001)
        m_deck.controls()->setPitch(*pitch);
    return true;
}

std::optional<double> DeckSync::phaseOffset(DJDeck& other) const {
    const auto ownBPM = m_deck.bpm();
    const auto otherBPM = other.bpm();
    const auto ownPlaying = m_deck.effectiveBPM();
    const auto otherPlaying = other.effectiveBPM();
    if (!validTempo(ownBPM) || !validTempo(otherBPM) || !validTempo(ownPlaying) || !validTempo(otherPlaying))
        return std::nullopt;
    const double r = *ownPlaying / *otherPlaying;
    double k = 0;
    if (std::abs(r - 1) < 0.02)
        k = 1;
    else if (std::abs(r - 2) < 0.04)
        k = 2;
    else if (std::abs(r - 0.5) < 0.01)
        k = 0.5;
    else
        return std::nullopt;
    const double t = DJDeck::hostNow();
    const double own = *ownBPM * (m_deck.heardPosition(t) - m_deck.state().gridOffset()) / 60;
    const double theirs = *otherBPM * (other.heardPosition(t) - other.state().gridOffset()) / 60;
    const double d = theirs * std::max(k, 1.0) - own * std::max(1 / k, 1.0);
    const double w = std::remainder(d, 1.0);
    return w * 60 / *ownBPM / std::max(1 / k, 1.0);
}

double DeckSync::barPhase() const {
    const auto beat = m_deck.secondsPerBeat();
    if (!beat)
        return 0;
    const double v = (m_deck.motion()->position() - m_deck.state().gridOffset()) / (4 * *beat);
    return v - std::floor(v);
}

std::optional<double> DeckSync::barPhaseOffset(DJDeck& other) const {
    const auto beat = m_deck.secondsPerBeat();
    const auto ownPlaying = m_deck.effectiveBPM();
    const auto otherPlaying = other.effectiveBPM();
    if (!beat || !other.secondsPerBeat() || !m_deck.state().gridDetected() || !other.state().gridDetected() ||
        !validTempo(ownPlaying) || !validTempo(otherPlaying) || !(std::abs(*ownPlaying / *otherPlaying - 1) < 0.02))
        return std::nullopt;
    double d = other.sync().barPhase() - barPhase();
    if (d > 0.5)
        d -= 1;
    if (d < -0.5)
        d += 1;
    return d * 4 * *beat;
}

void DeckSync::alignPhase(DJDeck& other) {
    if (!m_deck.isPlaying() || !other.isPlaying() || m_deck.isLooping() || m_deck.hand().scratching())
        return;
    auto offset = phaseOffset(other);
    if (!offset)
        return;
    double shift = *offset;
    const auto beat = m_deck.secondsPerBeat();
    if (m_deck.prefersBarAlignment() && trustedForBars(m_deck) && trustedForBars(other) && beat) {
        if (const auto bars = barPhaseOffset(other))
            shift += std::round((*bars - shift) / *beat) * *beat;
    }
    if (std::abs(shift) > 0.001)
        correctPhase(shift);
}

void DeckSync::correctPhase(double shift) {
    const double duration = m_deck.duration();
    double shown = m_deck.motion()->position() + shift;
    if (duration > 0)
        shown = std::min(shown, duration);
    m_deck.transport().setDisplayPosition(std::max(shown, 0.0));
    m_deck.send(DeckCommand::Kind::correctPhase, shift);
}

void DeckSync::startPhaseLock(DJDeck& target, double seconds, bool needsCorrection) {
    const double now = m_deck.now();
    m_lockTarget = &target;
    m_lockTargetSession = target.listeningSession;
    m_lockStarted = now;
    m_lockUntil = std::isfinite(seconds) ? now + seconds : std::numeric_limits<double>::infinity();
    m_lockCorrected = !needsCorrection;
    m_saturatedSince.reset();
    m_smoothedPhaseError = 0;
}

void DeckSync::stopPhaseLock() {
    m_lockTarget.clear();
    m_lockTargetSession.reset();
    m_lockUntil.reset();
    syncArmedForPlay = false;
    m_saturatedSince.reset();
    if (m_deck.bendAmount != 0 && !m_deck.state().effectActive() && !m_deck.hand().nudging())
        m_deck.hand().bend(0);
}

void DeckSync::endPhaseWindow() {
    m_lockUntil.reset();
    m_saturatedSince.reset();
}

void DeckSync::releaseBend() {
    if (m_deck.bendAmount != 0 && !m_deck.hand().nudging() && !m_deck.state().effectActive()) {
        m_deck.bendAmount = 0;
        m_deck.applyRate();
    }
}

void DeckSync::clearSync() {
    if (m_deck.offer(B2BAction::Operation::clearSync))
        return;
    DeckState& state = m_deck.state();
    state.setSyncMessage(std::nullopt);
    if (state.syncState() != SyncState::off)
        state.setSyncState(SyncState::off);
    if (state.syncDrifted())
        state.setSyncDrifted(false);
    stopPhaseLock();
}

void DeckSync::clearSyncIfActive() {
    if (m_deck.state().syncState() != SyncState::off)
        clearSync();
}

bool DeckSync::followsTempo() const {
    const auto state = m_deck.state().syncState();
    return state == SyncState::tempo || state == SyncState::locked;
}

bool DeckSync::syncOnce(DJDeck& other) {
    if (!syncPreflight(other, true))
        return false;
    if (!matchTempo(other)) {
        clearSync();
        return false;
    }
    releaseBend();
    alignPhase(other);
    m_deck.state().setSyncState(SyncState::matched);
    startPhaseLock(other, matchedWindow, true);
    syncArmedForPlay = !m_deck.isPlaying();
    if (const auto& credit = m_deck.services().recordSync)
        credit(1);
    return true;
}

void DeckSync::engageSync(bool on, DJDeck& other, std::optional<DeckSettings::SyncMode> mode) {
    if (!on) {
        clearSync();
        return;
    }
    switch (mode.value_or(m_deck.settings().syncMode)) {
    case DeckSettings::SyncMode::once:
        syncOnce(other);
        return;
    case DeckSettings::SyncMode::lock:
        lockSync(true, other);
        return;
    case DeckSettings::SyncMode::tempo:
        break;
    }
    if (!syncPreflight(other, false))
        return;
    if (!matchTempo(other)) {
        clearSync();
        return;
    }
    releaseBend();
    if (!syncProblem(other, true)) {
        alignPhase(other);
        startPhaseLock(other, matchedWindow, true);
        syncArmedForPlay = !m_deck.isPlaying();
    } else {
        // Without both grids the tempo follows, the beats stay in the DJ's hands.
        m_lockTarget = &other;
        m_lockTargetSession = other.listeningSession;
        m_lockStarted = m_deck.now();
        m_lockUntil.reset();
        m_lockCorrected = true;
        syncArmedForPlay = false;
    }
    m_deck.state().setSyncState(SyncState::tempo);
    if (const auto& credit = m_deck.services().recordSync)
        credit(1);
}

void DeckSync::lockSync(bool on, DJDeck& other) {
    if (!on) {
        clearSync();
        return;
    }
    if (!syncPreflight(other, true))
        return;
    if (!matchTempo(other)) {
        clearSync();
        return;
    }
    alignPhase(other);
    m_deck.state().setSyncState(SyncState::locked);
    // When both already play, the alignment just made counts as the correction.
    startPhaseLock(other, std::numeric_limits<double>::infinity(), !(m_deck.isPlaying() && other.isPlaying()));
    syncArmedForPlay = !m_deck.isPlaying();
    if (const auto& credit = m_deck.services().recordSync)
        credit(1);
}

void DeckSync::followSync() {
    DJDeck* target = m_lockTarget.data();
    if (target && (!m_lockTargetSession || target->listeningSession != *m_lockTargetSession)) {
        clearSync();
        m_deck.state().setSyncMessage(localizedText(QStringLiteral("Master neu geladen · SYNC bei Bedarf erneut drücken.")));
        return;
    }
    if (m_deck.hand().nudging() || m_deck.hand().scratching() || (syncArmedForPlay && !m_deck.isPlaying()))
        return;
    const double now = m_deck.now();
    if (handBendUntil) {
        if (now < *handBendUntil)
            return;
        handBendUntil.reset();
        resumeLockAfterHandBend();
    }
    if (followsTempo() && target) {
        const auto own = m_deck.bpm();
        const auto theirs = target->effectiveBPM();
        if (own && theirs && *own > 0) {
            const auto pitch = candidatePitch(*own, *theirs);
            if (withinRange(pitch, m_deck.settings().pitchRange)) {
                if (std::abs(*pitch - m_deck.controls()->pitch()) > 0.0005)
                    m_deck.controls()->setPitch(*pitch);
            } else {
                clearSync();
                m_deck.state().setSyncMessage(
                    localizedText(QStringLiteral("Sync gelöst · Master außerhalb des Tempo-Bereichs.")));
                return;
            }
        }
    }
    if (!target || !m_lockUntil)
        return;
    if (now < *m_lockUntil && m_deck.isPlaying() && target->isPlaying() && !m_deck.isLooping() &&
        !m_deck.state().effectActive()) {
        controlPhase(now);
        return;
    }
    switch (m_deck.state().syncState()) {
    case SyncState::tempo:
        if (now >= *m_lockUntil)
            endPhaseWindow();
        releaseBend();
        return;
    case SyncState::locked:
        releaseBend();
        return;
    case SyncState::matched:
    case SyncState::off:
        if (!(now < *m_lockUntil && m_deck.isPlaying() && target->isPlaying()))
            stopPhaseLock();
        return;
    }
}

void DeckSync::controlPhase(double now) {
    DJDeck& target = *m_lockTarget;
    const auto offset = phaseOffset(target);
    if (!offset)
        return;
    const double off = *offset;
    const double age = m_lockStarted ? now - *m_lockStarted : 0;
    if (!m_lockCorrected && ((std::abs(off) > 0.03 && age > 0.15) || (std::abs(off) > 0.003 && age > 0.45))) {
        m_lockCorrected = true;
        correctPhase(off);
        m_smoothedPhaseError = 0;
        m_saturatedSince.reset();
        return;
    }
    m_smoothedPhaseError += 0.25 * (off - m_smoothedPhaseError);
    const bool young = age < 1.5;
    const double deadBand = young ? 0.0004 : 0.004;
    const double gain = young ? 2.5 : 0.35;
    const double limit = young ? 0.02 : 0.004;
    const double e = m_smoothedPhaseError;
    double bend = 0;
    if (std::abs(e) > deadBand)
        bend = std::copysign(std::min(gain * (std::abs(e) - deadBand), limit), e);
    if (std::abs(bend - m_deck.bendAmount) > 0.00002) {
        m_deck.bendAmount = bend;
        m_deck.applyRate();
    }
    const auto beat = m_deck.secondsPerBeat();
    if (std::abs(bend) >= limit - 0.0001 && beat) {
        if (!m_saturatedSince)
            m_saturatedSince = now;
        if (now - *m_saturatedSince > 3 && (!m_lastRealign || now - *m_lastRealign > 8) && std::abs(off) > *beat / 4) {
            m_lastRealign = now;
            m_saturatedSince.reset();
            correctPhase(off);
            m_smoothedPhaseError = 0;
        }
    } else {
        m_saturatedSince.reset();
    }
}

void DeckSync::resumeLockAfterHandBend() {
    if (m_deck.state().syncState() != SyncState::locked || !m_lockTarget)
        return;
    m_lockStarted = m_deck.now();
    m_lockCorrected = false;
    m_smoothedPhaseError = 0;
    m_saturatedSince.reset();
    m_lastRealign.reset();
}

void DeckSync::recoverFromStall(double gap) {
    if (m_deck.state().syncState() == SyncState::off)
        return;
    ++m_deck.stallRecoveries;
    m_smoothedPhaseError = 0;
    m_saturatedSince.reset();
    m_lastRealign.reset();
    if (m_deck.bendAmount != 0 && !m_deck.state().effectActive() && !m_deck.hand().nudging() &&
        !m_deck.hand().scratching()) {
        m_deck.bendAmount = 0;
        m_deck.applyRate();
    }
    DJDeck* target = m_lockTarget.data();
    if (gap > 0.5 && m_deck.state().syncState() == SyncState::locked && target && m_deck.isPlaying() &&
        target->isPlaying() && !m_deck.isLooping()) {
        m_lockStarted = m_deck.now();
        m_lockCorrected = false;
    }
}

std::optional<double> DeckSync::syncedPhaseOffset(DJDeck& other) const {
    if (m_deck.state().syncState() == SyncState::off || !m_deck.isPlaying() || !other.isPlaying() || m_deck.isLooping())
        return std::nullopt;
    return phaseOffset(other);
}

void DeckSync::showSyncNote(const QString& text) {
    const int generation = ++m_noteGeneration;
    m_deck.state().setSyncNote(text);
    QPointer<DJDeck> deck(&m_deck);
    m_deck.timers().after(3000, [deck, generation] {
        if (deck && deck->sync().m_noteGeneration == generation)
            deck->state().setSyncNote(std::nullopt);
    });
}

}  // namespace marovelle
