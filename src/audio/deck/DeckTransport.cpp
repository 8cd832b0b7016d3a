#include "audio/deck/DeckTransport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/core/HostTime.h"
#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckCues.h"
#include "audio/deck/DeckGrid.h"
#include "audio/deck/DeckHand.h"
#include "audio/deck/DeckLoader.h"
#include "audio/deck/DeckSync.h"

namespace marovelle {

namespace {

bool running(const DJDeck& deck) { return deck.engineRunning && deck.engineRunning(); }

}  // namespace

double DeckTransport::position() const { return m_deck.motion()->position(); }

double DeckTransport::remainingTime() const { return std::max(m_deck.duration() - position(), 0.0); }

void DeckTransport::clearLoopAndRoll() {
    DeckState& state = m_deck.state();
    if (state.loopBeats())
        state.setLoopBeats(std::nullopt);
    if (state.rollBeats())
        state.setRollBeats(std::nullopt);
    m_deck.send(DeckCommand::Kind::clearLoop);
}

void DeckTransport::pause() {
    if (m_deck.offer(B2BAction::Operation::pause) || !m_deck.isPlaying())
        return;
    DeckState& state = m_deck.state();
    refreshFromCore(DJDeck::hostNow());
    pendingPlay = false;
    m_deck.send(DeckCommand::Kind::pause);
    state.setIsPlaying(false);

    // A grid found while playing is adopted at the next pause, never under a running track.
    m_deck.grid().adoptPendingGrid();

    const DeckGrid& grid = m_deck.grid();
    const auto sync = state.syncState();
    if (sync == DeckState::SyncState::locked ||
        (sync == DeckState::SyncState::tempo && state.gridDetected() &&
         (grid.gridIsManual == true || state.gridConfidence() >= 0.35)))
        m_deck.sync().syncArmedForPlay = true;

    clearLoopAndRoll();

    if (state.effectActive() == QStringLiteral("Censor")) {
        state.setEffectActive(std::nullopt);
        m_deck.slipAnchor.reset();
        if (DeckCore* core = m_deck.core())
            core->parameters.velocity.store(1.0);
        m_deck.send(DeckCommand::Kind::endSlip, 0, 0, false);
    }
}

void DeckTransport::play() {
    if (m_deck.offer(B2BAction::Operation::play))
        return;
    if (!m_deck.track() || !running(m_deck))
        return;
    const DeckServices& services = m_deck.services();
    if (services.playbackAllowed && !services.playbackAllowed())
        return;
    m_deck.cues().cuePreviewing = false;
    if (m_deck.audio()) {
        const double duration = m_deck.duration();
        if (duration > 0 && position() >= duration - 0.05) {
            setDisplayPosition(0);
            m_deck.listeningSession = QUuid::createUuid();
        }
        startPlayback();
    } else {
        pendingPlay = true;
        m_deck.state().setIsPlaying(true);
    }
}

void DeckTransport::startPlayback() {
    DeckState& state = m_deck.state();
    state.setHasEnded(false);
    if (DeckCore* core = m_deck.core())
        core->parameters.velocity.store(1.0);
    m_deck.send(DeckCommand::Kind::play, position(), 0, true);
    state.setIsPlaying(true);

    DeckSync& sync = m_deck.sync();
    if (sync.syncArmedForPlay && sync.lockTarget()) {
        DJDeck& target = *sync.lockTarget();
        sync.syncArmedForPlay = false;
        sync.matchTempo(target);
        sync.alignPhase(target);
        const bool locked = state.syncState() == DeckState::SyncState::locked;
        sync.startPhaseLock(target, locked ? std::numeric_limits<double>::infinity() : DeckSync::matchedWindow, true);
    }
}

void DeckTransport::togglePlay() {
    if (m_deck.offer(B2BAction::Operation::togglePlay))
        return;
    DeckCues& cues = m_deck.cues();
    if (cues.cuePreviewing) {
        cues.cuePreviewing = false;
        return;
    }
    if (m_deck.isPlaying()) {
        pause();
        return;
    }
    const DeckSettings& settings = m_deck.settings();
    if (settings.cueMode == DeckSettings::CueMode::denon && m_deck.track() &&
        std::abs(position() - m_deck.state().cuePoint()) > 0.01) {
        // In this mode the cue point follows where PLAY was pressed.
        const double at = settings.quantize ? m_deck.grid().quantize(position()) : position();
        m_deck.state().setCuePoint(at);
        cues.cueIsUserSet = true;
        m_deck.saveMemory();
    }
    play();
}

void DeckTransport::seek(double target) {
    if (m_deck.offer(B2BAction::Operation::seek, {target}) || !m_deck.track() || !std::isfinite(target))
        return;
    const double duration = m_deck.duration();
    const double clamped = duration > 0 ? std::clamp(target, 0.0, std::max(0.0, duration - 0.02)) : std::max(target, 0.0);
    clearLoopAndRoll();
    jump(clamped);
}

void DeckTransport::jump(double target) {
    m_deck.state().setHasEnded(false);
    setDisplayPosition(target);
    m_deck.send(DeckCommand::Kind::jump, target);
}

double DeckTransport::playInPhase(DJDeck& other, std::optional<double> at, int count, bool phrase, double minimumLead) {
    if (!running(m_deck) || !m_deck.track())
        return at.value_or(position());
    const auto beat = m_deck.secondsPerBeat();
    const auto otherBeat = other.secondsPerBeat();
    if (beat && otherBeat && other.isPlaying()) {
        const double offset = m_deck.state().gridOffset();
        double target = at ? *at : std::max(offset + std::ceil((position() - offset) / *beat) * *beat, 0.0);

        const double bar = 4 * *otherBeat;
        const double unit = phrase ? 16 * *otherBeat : bar;
        const double r = std::fmod(other.motion()->position() - other.state().gridOffset(), unit);
        const double toBoundary = r < 0 ? -r : unit - r;
        double span = bar * std::max(count - 1, 0) + toBoundary;
        const double otherRate =
            std::max((1 + other.controls()->pitch() / 100) * (1 + other.bendAmount), 0.03);
        while (span / otherRate < minimumLead)
            span += unit;
        const double wait = span / otherRate;
        const double lead = wait * (1 + m_deck.controls()->pitch() / 100);
        double start = target - lead;
        while (start < 0 && target + 4 * *beat < m_deck.duration() - 1) {
            target += 4 * *beat;
            start = target - lead;
        }
        setDisplayPosition(std::max(start, 0.0));
        m_deck.cues().cuePreviewing = false;
        if (m_deck.audio()) {
            startPlayback();
        } else {
            pendingPlay = true;
            m_deck.state().setIsPlaying(true);
        }
        m_deck.sync().startPhaseLock(other, wait + 12, true);
        return target;
    }
    if (at) {
        jump(*at);
        play();
        return *at;
    }
    play();
    return position();
}

void DeckTransport::refreshFromCore(std::optional<double> time) {
    DeckCore* core = m_deck.core();
    if (!m_deck.audio() || !core)
        return;
    const double now = time.value_or(DJDeck::hostNow());
    const DeckSnapshot snapshot = core->snapshot.read();
    DeckState& state = m_deck.state();
    if (snapshot.ended != m_lastEnded) {
        m_lastEnded = snapshot.ended;
        if (state.isPlaying() && snapshot.serial >= m_deck.positionSerial) {
            state.setIsPlaying(false);
            state.setHasEnded(true);
            setDisplayPosition(m_deck.duration(), 0.0, now);
            return;
        }
    }
    if (snapshot.serial < m_deck.positionSerial || state.hasEnded())
        return;
    if (!state.isPlaying() && !m_deck.hand().scratching() && snapshot.speed == 0 &&
        std::abs(snapshot.position - position()) < 0.0001 && m_deck.motion()->rate() == 0)
        return;
    double p = snapshot.position;
    if (m_deck.extrapolates && snapshot.hostTime != 0 && snapshot.speed != 0) {
        const double dt = now - secondsForHostTime(snapshot.hostTime);
        if (std::abs(dt) < 0.25)
            p += snapshot.speed * dt;
    }
    p -= snapshot.speed * m_deck.outputLatency;
    if (m_deck.duration() > 0)
        p = std::min(p, m_deck.duration());
    p = std::max(p, 0.0);
    setDisplayPosition(p, snapshot.speed != 0 && m_deck.extrapolates ? snapshot.speed : 0.0, now);
}

double DeckTransport::heardPosition(double time) const {
    const DeckCore* core = m_deck.core();
    if (!core)
        return position();
    const DeckSnapshot snapshot = core->snapshot.read();
    if (snapshot.serial < m_deck.positionSerial)
        return position();
    double p = snapshot.position;
    if (m_deck.extrapolates && snapshot.hostTime != 0 && snapshot.speed != 0) {
        const double dt = time - secondsForHostTime(snapshot.hostTime);
        if (std::abs(dt) < 0.25)
            p += snapshot.speed * dt;
    }
    return p - snapshot.speed * m_deck.outputLatency;
}

void DeckTransport::setDisplayPosition(double target, std::optional<double> rate, std::optional<double> time) {
    m_deck.motion()->update(target, rate, time.value_or(DJDeck::hostNow()));
    const int second = static_cast<int>(std::trunc(target));
    if (second != m_deck.seconds()->second())
        m_deck.seconds()->setSecond(second);
}

void DeckTransport::updateLevel() {
    DeckCore* core = m_deck.core();
    const float peak = core ? core->level.take() : 0.0f;
    const float shown = m_deck.motion()->level();
    float candidate = std::max(shown * 0.8f, peak);
    if (candidate < 0.004f)
        candidate = 0;
    if (std::abs(candidate - shown) > 0.003f || (candidate == 0 && shown != 0))
        m_deck.motion()->setLevel(candidate);
}

void DeckTransport::updateTail() {
    const DeckCore* core = m_deck.core();
    const bool ringing = core && core->effectTail.load() > 0.5;
    if (ringing != m_deck.state().fxTailActive())
        m_deck.state().setFxTailActive(ringing);
}

void DeckTransport::releaseRetired() {
    if (DeckCore* core = m_deck.core())
        core->commands.reap(core->snapshot.read().serial);
}

}  // namespace marovelle
