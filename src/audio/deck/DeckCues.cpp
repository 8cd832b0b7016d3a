#include "audio/deck/DeckCues.h"

#include <algorithm>
#include <cmath>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckGrid.h"
#include "audio/deck/DeckLoops.h"
#include "audio/deck/DeckTransport.h"

namespace marovelle {

namespace {

using Op = B2BAction::Operation;

bool validPad(int index) { return index >= 0 && index < DeckState::pads; }

std::optional<QString> colorText(const std::optional<CueColor>& color) {
    return color ? std::optional(QString::number(color->rgb)) : std::nullopt;
}

// A loop length as beats, to 3 decimals, or seconds without a beat length.
double loopBeatsFor(double length, std::optional<double> beat) {
    return beat ? std::round(length / *beat * 1000) / 1000 : length;
}

}  // namespace

double DeckCues::phase(double time, double step) const {
    const double r = std::fmod(time - m_deck.state().gridOffset(), step);
    return r < 0 ? r + step : r;
}

std::optional<double> DeckCues::playingStep() const {
    if (!m_deck.settings().quantize || !m_deck.isPlaying())
        return std::nullopt;
    const auto step = m_deck.grid().quantizeStep();
    return step ? step : m_deck.secondsPerBeat();
}

// MARK: the CUE button

bool DeckCues::atCue() const { return std::abs(m_deck.motion()->position() - m_deck.state().cuePoint()) <= 0.01; }

void DeckCues::cuePress() {
    if (m_deck.offer(Op::cuePress) || !m_deck.track())
        return;
    const DeckSettings& settings = m_deck.settings();
    DeckTransport& transport = m_deck.transport();
    switch (djsettings::cuePress(settings.cueMode, m_deck.isPlaying(), atCue())) {
    case djsettings::CueAction::returnAndStop:
        if (cuePreviewing)
            return;
        transport.pause();
        transport.seek(m_deck.state().cuePoint());
        return;
    case djsettings::CueAction::setCueHere:
        setCueHere();
        if (settings.cueMode == DeckSettings::CueMode::playOnRelease)
            cueArmed = true;
        return;
    case djsettings::CueAction::previewFromCue:
        if (!atCue())
            transport.seek(m_deck.state().cuePoint());
        transport.play();
        cuePreviewing = true;
        return;
    case djsettings::CueAction::cueAndStartOnRelease:
        if (m_deck.isPlaying())
            transport.pause();
        if (!atCue())
            transport.seek(m_deck.state().cuePoint());
        cueArmed = true;
        return;
    }
}

void DeckCues::setCueHere() {
    const double here = m_deck.motion()->position();
    const double at = m_deck.settings().quantize ? m_deck.grid().quantize(here) : here;
    m_deck.state().setCuePoint(at);
    cueIsUserSet = true;
    m_deck.transport().jump(at);
    m_deck.pulse(DJDeck::Pulse::press);
    m_deck.saveMemory();
}

void DeckCues::cueRelease() {
    if (m_deck.offer(Op::cueRelease))
        return;
    if (cueArmed) {
        cueArmed = false;
        m_deck.transport().play();
    } else if (cuePreviewing) {
        cuePreviewing = false;
        m_deck.transport().pause();
        m_deck.transport().seek(m_deck.state().cuePoint());
    }
}

void DeckCues::cancelCue() {
    if (m_deck.offer(Op::cancelCue))
        return;
    cueArmed = false;
    if (cuePreviewing)
        cueRelease();
}

void DeckCues::cue() {
    if (m_deck.offer(Op::cue))
        return;
    cuePress();
    cueArmed = false;
    if (cuePreviewing)
        cueRelease();
}

bool DeckCues::latchCue() {
    if (m_deck.offer(Op::latchCue))
        return true;
    if (!m_deck.track())
        return false;
    cueArmed = false;
    if (cuePreviewing) {
        cuePreviewing = false;
        m_deck.state().touch();
        return true;
    }
    if (!m_deck.isPlaying()) {
        m_deck.transport().play();
        return m_deck.isPlaying();
    }
    return false;
}

// MARK: hot cues

bool DeckCues::isHotLoopActive(int index) const {
    if (!validPad(index))
        return false;
    const DeckState& state = m_deck.state();
    const auto slot = static_cast<std::size_t>(index);
    const auto& position = state.hotCues()[slot];
    const auto& end = state.hotLoopEnds()[slot];
    const auto& last = m_deck.loops().lastLoop;
    return position && end && state.loopBeats() && !state.rollBeats() && last &&
           std::abs(last->start - *position) < 0.02 && std::abs(last->start + last->length - *end) < 0.02;
}

void DeckCues::hotCue(int index, bool remove) {
    if (m_deck.offer(Op::hotCue, {double(index)}, remove) || !m_deck.track() || !validPad(index))
        return;
    DeckState& state = m_deck.state();
    const auto slot = static_cast<std::size_t>(index);
    auto positions = state.hotCues();
    auto ends = state.hotLoopEnds();
    if (remove) {
        auto names = state.hotCueNames();
        auto colors = state.hotCueColors();
        positions[slot].reset();
        names[slot].reset();
        colors[slot].reset();
        ends[slot].reset();
        state.setHotCues(positions);
        state.setHotCueNames(names);
        state.setHotCueColors(colors);
        state.setHotLoopEnds(ends);
        m_deck.saveMemory();
        return;
    }
    if (positions[slot] && ends[slot]) {
        triggerHotLoop(index, *positions[slot], *ends[slot]);
        m_deck.pulse(DJDeck::Pulse::press);
        return;
    }
    DeckTransport& transport = m_deck.transport();
    if (positions[slot]) {
        double target = *positions[slot];
        if (const auto step = playingStep())
            target = *positions[slot] + phase(m_deck.motion()->position(), *step) - phase(*positions[slot], *step);
        transport.seek(target);
        if (!m_deck.isPlaying())
            transport.play();
        m_deck.pulse(DJDeck::Pulse::press);
        return;
    }
    const auto& last = m_deck.loops().lastLoop;
    if (state.loopBeats() && !state.rollBeats() && last) {
        positions[slot] = last->start;
        ends[slot] = last->start + last->length;
        state.setHotLoopEnds(ends);
    } else {
        const double here = m_deck.motion()->position();
        positions[slot] = m_deck.settings().quantize ? m_deck.grid().quantize(here) : here;
    }
    state.setHotCues(positions);
    if (const auto& credit = m_deck.services().recordHotCue)
        credit(1);
    m_deck.saveMemory();
    m_deck.pulse(DJDeck::Pulse::press);
}

void DeckCues::triggerHotLoop(int index, double start, double end) {
    if (isHotLoopActive(index)) {
        m_deck.loops().exitLoop();
        return;
    }
    if (m_deck.state().rollBeats())
        m_deck.loops().endRoll();
    const double length = end - start;
    double entry = start;
    if (const auto step = playingStep(); step && length > 0.05) {
        double d = phase(m_deck.motion()->position(), *step) - phase(start, *step);
        d = std::fmod(d, *step);
        if (d < 0)
            d += *step;
        entry = std::max(start + std::min(d, length - 0.03), start);
    }
    m_deck.transport().jump(entry);
    if (m_deck.loops().setLoop(true, start, length)) {
        m_deck.state().setLoopBeats(loopBeatsFor(length, m_deck.secondsPerBeat()));
        if (const auto& credit = m_deck.services().recordLoop)
            credit(2);
    }
}

void DeckCues::nameHotCue(int index, const std::optional<QString>& name) {
    const auto cleaned = DJMemory::cleanCueName(name);
    if (m_deck.offer(Op::nameHotCue, {double(index)}, false, std::nullopt, cleaned) || !validPad(index))
        return;
    DeckState& state = m_deck.state();
    const auto slot = static_cast<std::size_t>(index);
    if (!state.hotCues()[slot] || state.hotCueNames()[slot] == cleaned)
        return;
    auto names = state.hotCueNames();
    names[slot] = cleaned;
    state.setHotCueNames(names);
    m_deck.saveMemory();
}

void DeckCues::colorHotCue(int index, const std::optional<CueColor>& color) {
    if (m_deck.offer(Op::colorHotCue, {double(index)}, false, std::nullopt, colorText(color)) || !validPad(index))
        return;
    DeckState& state = m_deck.state();
    const auto slot = static_cast<std::size_t>(index);
    if (!state.hotCues()[slot] || state.hotCueColors()[slot] == color)
        return;
    auto colors = state.hotCueColors();
    colors[slot] = color;
    state.setHotCueColors(colors);
    m_deck.saveMemory();
}

// MARK: memory cues

std::optional<DJMemory::MemoryCue> DeckCues::memoryCueAtCue() const {
    const DeckState& state = m_deck.state();
    for (const DJMemory::MemoryCue& cue : state.memoryCues())
        if (std::abs(cue.start - state.cuePoint()) <= 0.005)
            return cue;
    return std::nullopt;
}

bool DeckCues::addMemoryCue() {
    if (m_deck.offer(Op::addMemoryCue))
        return true;
    if (!m_deck.track())
        return false;
    DeckState& state = m_deck.state();
    DJMemory::MemoryCue added;
    const auto& last = m_deck.loops().lastLoop;
    if (state.loopBeats() && !state.rollBeats() && last) {
        added.start = last->start;
        added.end = last->start + last->length;
    } else {
        double p = m_deck.motion()->position();
        if (m_deck.settings().quantize)
            p = m_deck.grid().quantize(p);
        if (m_deck.duration() > 0)
            p = std::min(p, m_deck.duration());
        added.start = std::max(p, 0.0);
    }
    for (const DJMemory::MemoryCue& cue : state.memoryCues()) {
        const bool ends = (!cue.end && !added.end) || (cue.end && added.end && std::abs(*cue.end - *added.end) <= 0.01);
        if (std::abs(cue.start - added.start) <= 0.01 && ends) {
            m_deck.pulse(DJDeck::Pulse::warning);
            return false;
        }
    }
    auto cues = state.memoryCues();
    cues.push_back(added);
    state.setMemoryCues(DJMemory::normalizedMemoryCues(std::move(cues)));
    m_deck.pulse(DJDeck::Pulse::confirm);
    m_deck.saveMemory();
    return true;
}

bool DeckCues::deleteMemoryCue() {
    if (m_deck.offer(Op::deleteMemoryCue))
        return true;
    const auto cue = memoryCueAtCue();
    if (!cue) {
        m_deck.pulse(DJDeck::Pulse::warning);
        return false;
    }
    removeMemoryCue(cue->id);
    return true;
}

void DeckCues::removeMemoryCue(const QUuid& id) {
    if (m_deck.offer(Op::removeMemoryCue, {}, false, id))
        return;
    auto cues = m_deck.state().memoryCues();
    if (std::erase_if(cues, [&](const DJMemory::MemoryCue& cue) { return cue.id == id; }) == 0)
        return;
    m_deck.state().setMemoryCues(std::move(cues));
    m_deck.pulse(DJDeck::Pulse::press);
    m_deck.saveMemory();
}

void DeckCues::removeAllMemoryCues() {
    if (m_deck.offer(Op::removeAllMemoryCues) || m_deck.state().memoryCues().empty())
        return;
    m_deck.state().setMemoryCues({});
    m_deck.saveMemory();
}

void DeckCues::colorMemoryCue(const QUuid& id, const std::optional<CueColor>& color) {
    if (m_deck.offer(Op::colorMemoryCue, {}, false, id, colorText(color)))
        return;
    auto cues = m_deck.state().memoryCues();
    const auto found = std::ranges::find(cues, id, &DJMemory::MemoryCue::id);
    if (found == cues.end() || found->color == color)
        return;
    found->color = color;
    m_deck.state().setMemoryCues(std::move(cues));
    m_deck.saveMemory();
}

bool DeckCues::callMemoryCue(int direction) {
    if (m_deck.offer(Op::callMemoryCue, {double(direction)}))
        return true;
    if (!m_deck.track())
        return false;
    if (m_deck.isPlaying())
        m_deck.refreshFromCore(DJDeck::hostNow());
    const double p = m_deck.motion()->position();
    const auto& cues = m_deck.state().memoryCues();
    std::optional<DJMemory::MemoryCue> found;
    if (direction < 0) {
        double tolerance = 0.01;
        if (m_deck.isPlaying())
            tolerance = m_deck.secondsPerBeat() ? *m_deck.secondsPerBeat() + 0.5 : 1.0;
        for (auto cue = cues.rbegin(); cue != cues.rend(); ++cue)
            if (cue->start < p - tolerance) {
                found = *cue;
                break;
            }
    } else {
        for (const DJMemory::MemoryCue& cue : cues)
            if (cue.start > p + 0.01) {
                found = cue;
                break;
            }
    }
    if (!found) {
        m_deck.pulse(DJDeck::Pulse::warning);
        return false;
    }
    recallMemoryCue(*found);
    return true;
}

void DeckCues::callMemoryCueID(const QUuid& id) {
    if (m_deck.offer(Op::callMemoryCueID, {}, false, id))
        return;
    const auto& cues = m_deck.state().memoryCues();
    const auto found = std::ranges::find(cues, id, &DJMemory::MemoryCue::id);
    if (found != cues.end())
        recallMemoryCue(*found);
}

void DeckCues::recallMemoryCue(const DJMemory::MemoryCue& cue) {
    cuePreviewing = false;
    cueArmed = false;
    if (m_deck.isPlaying())
        m_deck.transport().pause();
    m_deck.transport().seek(cue.start);
    // The landed position: the seek keeps it inside the track.
    m_deck.state().setCuePoint(m_deck.motion()->position());
    cueIsUserSet = true;
    if (cue.end)
        m_deck.loops().lastLoop = DeckLoops::Loop{cue.start, *cue.end - cue.start};
    m_deck.pulse(DJDeck::Pulse::press);
    m_deck.saveMemory();
}

}  // namespace marovelle
