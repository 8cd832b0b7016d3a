#include "audio/deck/DeckHand.h"

#include <algorithm>
#include <cmath>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckSync.h"
#include "audio/deck/DeckTransport.h"

namespace marovelle {

void DeckHand::beginScratch() {
    if (m_deck.offer(B2BAction::Operation::beginScratch))
        return;
    m_deck.state().setHasEnded(false);
    DeckCore* core = m_deck.core();
    if (!m_deck.audio() || !core || m_scratching)
        return;
    m_deck.refreshFromCore(DJDeck::hostNow());
    m_scratching = true;
    core->parameters.scratchTarget.store(m_deck.motion()->position());
    core->parameters.scratching.store(1.0);
    if (m_deck.isPlaying() && m_deck.state().slip() && !m_deck.slipAnchor && !m_deck.state().effectActive()) {
        m_deck.slipAnchor = DJDeck::SlipAnchor{m_deck.motion()->position(), m_deck.now()};
        m_scratchSlip = true;
        m_deck.send(DeckCommand::Kind::beginSlip);
    }
}

void DeckHand::scratch(double target) {
    if (m_deck.offer(B2BAction::Operation::scratch, {target}) || !std::isfinite(target))
        return;
    DeckCore* core = m_deck.core();
    if (!m_deck.audio() || !core)
        return;
    if (!m_scratching)
        beginScratch();
    const double duration = m_deck.duration();
    if (duration > 0)
        target = std::min(target, duration);
    core->parameters.scratchTarget.store(std::max(target, 0.0));
}

void DeckHand::endScratch() {
    if (m_deck.offer(B2BAction::Operation::endScratch) || !m_scratching)
        return;
    m_scratching = false;
    m_scratchFromJog = false;
    if (DeckCore* core = m_deck.core())
        core->parameters.scratching.store(0.0);
    DeckSync& sync = m_deck.sync();
    if (m_deck.state().syncState() == DeckState::SyncState::locked && sync.lockTarget())
        sync.resumeLockAfterHandBend();
    if (!m_scratchSlip)
        return;
    m_scratchSlip = false;
    const auto anchor = std::exchange(m_deck.slipAnchor, std::nullopt);
    if (anchor && m_deck.isPlaying()) {
        // Back where the silent playhead ran on to, not where the hand left the record.
        const double elapsed = m_deck.now() - anchor->date;
        m_deck.transport().setDisplayPosition(anchor->position + elapsed * (1 + m_deck.controls()->pitch() / 100));
        m_deck.send(DeckCommand::Kind::endSlip, 0, 0, true);
    } else {
        m_deck.send(DeckCommand::Kind::endSlip, 0, 0, false);
    }
}

void DeckHand::jog(double ticks) {
    if (m_deck.offer(B2BAction::Operation::jog, {ticks}) || !std::isfinite(ticks))
        return;
    DeckSync& sync = m_deck.sync();
    if (m_deck.isPlaying() && !m_scratching) {
        const auto state = m_deck.state().syncState();
        if (sync.followsTempo()) {
            if (state == DeckState::SyncState::tempo && !sync.lockUntil()) {
                m_jogTicks += ticks;
            } else if (state == DeckState::SyncState::locked) {
                sync.handBendUntil = m_deck.now() + 0.4;
                m_jogTicks += ticks;
            }
            // A tempo sync inside its phase window keeps the beat: the turn is ignored.
        } else {
            if (sync.lockTarget())
                sync.stopPhaseLock();
            m_jogTicks += ticks;
        }
        return;
    }
    if (!m_deck.audio())
        return;
    if (!m_scratching) {
        beginScratch();
        m_scratchFromJog = true;
    }
    m_lastJogMovement = m_deck.now();
    scratch(ticks / ticksPerTurn * secondsPerTurn * m_deck.settings().jogSensitivity + scratchPosition());
}

void DeckHand::scratchTimeout() {
    if (m_scratchFromJog && m_deck.now() - m_lastJogMovement > 0.15)
        endScratch();
}

void DeckHand::ramps(double interval) {
    if (m_jogTicks != 0 || m_jogBend != 0) {
        const double rate = m_jogTicks / std::max(interval, 0.001);
        m_jogTicks = 0;
        m_jogBend = 0.7 * m_jogBend + rate * 0.00006 * m_deck.settings().jogSensitivity * 0.3;
        if (std::abs(m_jogBend) < 0.0005)
            m_jogBend = 0;
        if (!m_nudging)
            bend(std::clamp(m_jogBend, -0.3, 0.3));
    }
    if (m_nudging) {
        const double error = m_nudgeTarget - m_nudgeApplied;
        const double step = std::clamp(9 * error, -0.09, 0.09);
        m_nudgeApplied += interval * step * (1 + m_deck.controls()->pitch() / 100);
        m_deck.bendAmount = std::abs(error) < 0.0005 ? 0.0 : step;
        m_deck.applyRate();
    }
}

void DeckHand::bend(double amount) {
    if (m_deck.offer(B2BAction::Operation::bend, {amount}) || m_nudging || !std::isfinite(amount))
        return;
    m_deck.bendAmount = std::clamp(amount, -0.9, 0.9);
    m_deck.applyRate();
}

void DeckHand::nudge(double target) {
    if (m_deck.offer(B2BAction::Operation::nudge, {target}) || !m_deck.isPlaying() || !std::isfinite(target))
        return;
    if (!m_nudging) {
        DeckSync& sync = m_deck.sync();
        if (m_deck.state().syncState() != DeckState::SyncState::tempo) {
            sync.clearSyncIfActive();
            sync.stopPhaseLock();
        } else {
            sync.endPhaseWindow();
        }
        m_nudging = true;
        m_nudgeApplied = 0;
    }
    m_nudgeTarget = target;
}

void DeckHand::endNudge() {
    if (m_deck.offer(B2BAction::Operation::endNudge) || !m_nudging)
        return;
    m_nudging = false;
    m_nudgeTarget = 0;
    m_nudgeApplied = 0;
    m_deck.bendAmount = 0;
    m_deck.applyRate();
}

void DeckHand::scrub(double position) {
    if (m_deck.offer(B2BAction::Operation::scrub, {position}))
        return;
    m_deck.transport().seek(position);
    if (!m_deck.isPlaying() && m_deck.settings().audibleScrub && m_deck.audio() && m_deck.engineRunning &&
        m_deck.engineRunning())
        m_deck.send(DeckCommand::Kind::preview, m_deck.motion()->position());
}

double DeckHand::scratchPosition() const {
    const DeckCore* core = m_deck.core();
    if (!m_deck.b2bMirror && m_scratching && core)
        return core->parameters.scratchTarget.load();
    return m_deck.motion()->position();
}

}  // namespace marovelle
