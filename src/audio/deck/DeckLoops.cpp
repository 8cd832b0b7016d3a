#include "audio/deck/DeckLoops.h"

#include <algorithm>
#include <cmath>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckGrid.h"
#include "audio/deck/DeckSync.h"
#include "audio/deck/DeckTransport.h"

namespace marovelle {

namespace {

using Op = B2BAction::Operation;

}  // namespace

double DeckLoops::beatAtOrBefore(double position, double beat) const {
    const double offset = m_deck.state().gridOffset();
    return offset + std::floor((position - offset) / beat) * beat;
}

double DeckLoops::phase(double time, double step) const {
    const double r = std::fmod(time - m_deck.state().gridOffset(), step);
    return r < 0 ? r + step : r;
}

double DeckLoops::lengthInBeats(double seconds) const {
    const auto beat = m_deck.secondsPerBeat();
    return beat ? std::round(seconds / *beat * 1000) / 1000 : seconds;
}

double DeckLoops::slipReturn() const {
    const auto& anchor = m_deck.slipAnchor;
    if (!anchor)
        return m_deck.motion()->position();
    return anchor->position + (m_deck.now() - anchor->date) * (1 + m_deck.controls()->pitch() / 100);
}

bool DeckLoops::isLooping() const { return m_deck.state().loopBeats() || m_deck.state().rollBeats(); }

bool DeckLoops::setLoop(bool keepPosition, double start, double length) {
    if (!m_deck.audio() || !std::isfinite(start) || !std::isfinite(length) || length <= 0.006)
        return false;
    const double s = std::max(start, 0.0);
    const double end = s + length;
    const double duration = m_deck.duration();
    if (duration > 0 && end > duration + 0.001)
        return false;
    const double playhead = m_deck.motion()->position();
    const bool inside = keepPosition && m_deck.isPlaying() && s <= playhead && playhead < end - 0.02;
    m_deck.send(DeckCommand::Kind::setLoop, s, end, !inside);
    if (!inside)
        m_deck.transport().setDisplayPosition(s);
    m_deck.state().setLoopStart(s);
    lastLoop = Loop{s, length};
    if (!m_deck.isPlaying())
        m_deck.transport().startPlayback();
    return true;
}

void DeckLoops::exitLoop() {
    m_deck.state().setLoopBeats(std::nullopt);
    m_deck.send(DeckCommand::Kind::clearLoop);
    m_deck.sync().resumeLockAfterHandBend();
    if (m_deck.slipAnchor) {
        const double target = slipReturn();
        m_deck.slipAnchor.reset();
        m_deck.transport().setDisplayPosition(target);
        m_deck.send(DeckCommand::Kind::endSlip, 0, 0, m_deck.isPlaying());
    }
}

void DeckLoops::toggleLoop(double beats) {
    if (m_deck.offer(Op::toggleLoop, {beats}) || !std::isfinite(beats))
        return;
    const auto beat = m_deck.secondsPerBeat();
    if (!beat)
        return;
    DeckState& state = m_deck.state();
    if (state.loopBeats() == beats) {
        exitLoop();
        return;
    }
    const double start = state.loopBeats() ? state.loopStart() : beatAtOrBefore(m_deck.motion()->position(), *beat);
    if (state.slip() && !m_deck.slipAnchor) {
        m_deck.slipAnchor = DJDeck::SlipAnchor{m_deck.motion()->position(), m_deck.now()};
        m_deck.send(DeckCommand::Kind::beginSlip);
    }
    if (setLoop(true, start, beats * *beat)) {
        state.setLoopBeats(beats);
        if (const auto& credit = m_deck.services().recordLoop)
            credit(2);
    }
}

void DeckLoops::scaleLoop(double factor) {
    if (m_deck.offer(Op::scaleLoop, {factor}) || !std::isfinite(factor))
        return;
    DeckState& state = m_deck.state();
    const auto beat = m_deck.secondsPerBeat();
    if (!state.loopBeats() || !beat)
        return;
    const double scaled = std::clamp(factor * *state.loopBeats(), 1.0 / 32, 64.0);
    if (scaled == *state.loopBeats())
        return;
    const double length = scaled * *beat;
    const double playhead = m_deck.motion()->position();
    if (m_deck.isPlaying() && state.loopStart() + length <= playhead)
        m_deck.transport().setDisplayPosition(state.loopStart() + std::fmod(playhead - state.loopStart(), length));
    if (setLoop(true, state.loopStart(), length)) {
        state.setLoopBeats(scaled);
        m_deck.pulse(DJDeck::Pulse::press);
    }
}

void DeckLoops::setLoopIn() {
    if (m_deck.offer(Op::setLoopIn) || !m_deck.track())
        return;
    const double here = m_deck.motion()->position();
    m_deck.state().setLoopIn(m_deck.settings().quantize ? m_deck.grid().quantize(here) : here);
    m_deck.pulse(DJDeck::Pulse::press);
}

void DeckLoops::setLoopOut() {
    if (m_deck.offer(Op::setLoopOut))
        return;
    DeckState& state = m_deck.state();
    const auto in = state.loopIn();
    if (!in)
        return;
    const double here = m_deck.motion()->position();
    const double out = m_deck.settings().quantize ? m_deck.grid().quantize(here) : here;
    const double length = out - *in;
    if (!(length > 0.05))
        return;
    state.setLoopIn(std::nullopt);
    if (setLoop(true, *in, length)) {
        state.setLoopBeats(lengthInBeats(length));
        if (const auto& credit = m_deck.services().recordLoop)
            credit(2);
        m_deck.pulse(DJDeck::Pulse::press);
    }
}

void DeckLoops::reloop() {
    if (m_deck.offer(Op::reloop))
        return;
    if (m_deck.state().loopBeats()) {
        exitLoop();
        return;
    }
    if (lastLoop && m_deck.secondsPerBeat()) {
        const Loop loop = *lastLoop;
        if (setLoop(true, loop.start, loop.length))
            m_deck.state().setLoopBeats(lengthInBeats(loop.length));
    }
}

void DeckLoops::beatJump(double beats) {
    if (m_deck.offer(Op::beatJump, {beats}) || !std::isfinite(beats))
        return;
    const auto beat = m_deck.secondsPerBeat();
    if (!beat)
        return;
    DeckState& state = m_deck.state();
    const double playhead = m_deck.motion()->position();
    if (state.loopBeats() && m_deck.isPlaying()) {
        // The loop moves with the playhead.
        const double start = state.loopStart() + beats * *beat;
        const double length = *state.loopBeats() * *beat;
        if (start < 0 || start + length > m_deck.duration())
            return;
        m_deck.transport().jump(start + (playhead - state.loopStart()));
        setLoop(true, start, length);
        m_deck.pulse(DJDeck::Pulse::press);
        return;
    }
    m_deck.transport().seek(playhead + beats * *beat);
    m_deck.pulse(DJDeck::Pulse::press);
}

void DeckLoops::startRoll(double beats) {
    if (m_deck.offer(Op::startRoll, {beats}) || !std::isfinite(beats))
        return;
    const auto beat = m_deck.secondsPerBeat();
    DeckState& state = m_deck.state();
    if (!m_deck.isPlaying() || !beat || state.rollBeats() || state.effectActive())
        return;
    const double playhead = m_deck.motion()->position();
    m_deck.slipAnchor = DJDeck::SlipAnchor{playhead, m_deck.now()};
    m_deck.send(DeckCommand::Kind::beginSlip);
    if (setLoop(false, beatAtOrBefore(playhead, *beat), beats * *beat)) {
        state.setRollBeats(beats);
    } else {
        m_deck.slipAnchor.reset();
        m_deck.send(DeckCommand::Kind::endSlip, 0, 0, false);
    }
}

void DeckLoops::endRoll() {
    if (m_deck.offer(Op::endRoll) || !m_deck.state().rollBeats())
        return;
    m_deck.state().setRollBeats(std::nullopt);
    m_deck.send(DeckCommand::Kind::clearLoop);
    if (m_deck.slipAnchor) {
        const double target = slipReturn();
        m_deck.slipAnchor.reset();
        m_deck.transport().setDisplayPosition(target);
    }
    m_deck.send(DeckCommand::Kind::endSlip, 0, 0, m_deck.isPlaying());
}

void DeckLoops::saveLoop() {
    if (m_deck.offer(Op::saveLoop))
        return;
    DeckState& state = m_deck.state();
    if (!state.loopBeats())
        return;
    auto loops = state.savedLoops();
    if (loops.size() >= 8 || std::ranges::any_of(loops, [&](const DJMemory::SavedLoop& loop) {
            return std::abs(loop.start - state.loopStart()) < 0.05;
        }))
        return;
    DJMemory::SavedLoop saved;
    saved.start = state.loopStart();
    saved.beats = *state.loopBeats();
    loops.push_back(saved);
    state.setSavedLoops(std::move(loops));
    m_deck.pulse(DJDeck::Pulse::confirm);
    m_deck.saveMemory();
}

void DeckLoops::recallLoop(const DJMemory::SavedLoop& loop) {
    if (m_deck.offer(Op::recallLoop, {}, false, loop.id))
        return;
    const auto beat = m_deck.secondsPerBeat();
    if (!beat)
        return;
    double entry = loop.start;
    if (m_deck.isPlaying() && m_deck.settings().quantize) {
        const double step = m_deck.grid().quantizeStep().value_or(*beat);
        double d = phase(m_deck.motion()->position(), step) - phase(loop.start, step);
        if (d < 0)
            d += step;
        entry = loop.start + d;
    }
    m_deck.transport().jump(entry);
    if (setLoop(true, loop.start, loop.beats * *beat)) {
        m_deck.state().setLoopBeats(loop.beats);
        m_deck.pulse(DJDeck::Pulse::press);
    }
}

void DeckLoops::toggleSavedLoop(const DJMemory::SavedLoop& loop) {
    if (m_deck.offer(Op::toggleSavedLoop, {}, false, loop.id))
        return;
    if (isSavedLoopActive(loop)) {
        exitLoop();
        m_deck.pulse(DJDeck::Pulse::press);
    } else {
        recallLoop(loop);
    }
}

bool DeckLoops::isSavedLoopActive(const DJMemory::SavedLoop& loop) const {
    const DeckState& state = m_deck.state();
    return state.loopBeats() && std::abs(state.loopStart() - loop.start) < 0.02 &&
           std::abs(*state.loopBeats() - loop.beats) < 0.001;
}

void DeckLoops::forgetLoop(const QUuid& id) {
    if (m_deck.offer(Op::forgetLoop, {}, false, id))
        return;
    auto loops = m_deck.state().savedLoops();
    std::erase_if(loops, [&](const DJMemory::SavedLoop& loop) { return loop.id == id; });
    m_deck.state().setSavedLoops(std::move(loops));
    m_deck.saveMemory();
}

void DeckLoops::nameLoop(const QUuid& id, const std::optional<QString>& name) {
    const auto cleaned = DJMemory::cleanCueName(name);
    if (m_deck.offer(Op::nameLoop, {}, false, id, cleaned))
        return;
    auto loops = m_deck.state().savedLoops();
    const auto found = std::ranges::find(loops, id, &DJMemory::SavedLoop::id);
    if (found == loops.end() || found->name == cleaned)
        return;
    found->name = cleaned;
    m_deck.state().setSavedLoops(std::move(loops));
    m_deck.saveMemory();
}

}  // namespace marovelle
