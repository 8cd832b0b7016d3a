#include "audio/midi/MIDIFeedbackState.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

namespace {

using enum DJControl;

struct DeckTable {
    DJControl loaded, play, cue, sync, keyLock, headphone, loopIn, loopOut, loop4, slip, loopBeats, echo, beatFX,
        beatFXToggle, beatJump, level, roll, echoOut;
    std::array<DJControl, 8> hotCues;
};
constexpr DeckTable kDeckA{loadedA, playA, cueA, syncA, keyLockA, headphoneA, loopInA, loopOutA, loop4A, slipA,
                           loopBeatsA, echoToggleA, beatFXA, beatFXToggleA, beatJumpA, levelA, rollA, echoOutA,
                           {hotCue1A, hotCue2A, hotCue3A, hotCue4A, hotCue5A, hotCue6A, hotCue7A, hotCue8A}};
constexpr DeckTable kDeckB{loadedB, playB, cueB, syncB, keyLockB, headphoneB, loopInB, loopOutB, loop4B, slipB,
                           loopBeatsB, echoToggleB, beatFXB, beatFXToggleB, beatJumpB, levelB, rollB, echoOutB,
                           {hotCue1B, hotCue2B, hotCue3B, hotCue4B, hotCue5B, hotCue6B, hotCue7B, hotCue8B}};

std::uint8_t value(const ProfileOutput& o, bool lit, std::optional<double> parameter) {
    const bool active = lit && (!o.parameter || (parameter && *o.parameter == *parameter));
    return active != o.invert.value_or(false) ? o.onValue() : o.offValue();
}

}  // namespace

MIDIFeedbackState::MIDIFeedbackState(std::vector<ProfileOutput> outputs) : m_outputs(std::move(outputs)) {
    m_sent.resize(m_outputs.size());
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        if (m_outputs[i].followsFXSelect.value_or(false))
            m_selectedFXOutputs.push_back(int(i));
        else
            m_byControl[std::size_t(m_outputs[i].control)].push_back(int(i));
    }
}

MIDIMessage MIDIFeedbackState::message(const ProfileOutput& o, std::uint8_t value) {
    return MIDIMessage{std::uint8_t((o.kind & 0xF0) | (o.channel & 0x0F)), o.number, value, 0};
}

void MIDIFeedbackState::candidate(std::vector<Update>& out, int index, const MIDIMessage& m) const {
    if (m_sent[std::size_t(index)] == m)
        return;
    out.push_back(Update{index, m});
}

void MIDIFeedbackState::control(std::vector<Update>& out, DJControl c, bool lit, std::optional<double> parameter) const {
    for (int i : m_byControl[std::size_t(c)])
        candidate(out, i, message(m_outputs[std::size_t(i)], value(m_outputs[std::size_t(i)], lit, parameter)));
}

void MIDIFeedbackState::meter(std::vector<Update>& out, DJControl c, double level, double now) {
    const auto& indices = m_byControl[std::size_t(c)];
    if (indices.empty())
        return;
    std::optional<double>& last = m_lastLevel[c == levelA ? 0 : 1];
    if (last && now - *last < 0.05)
        return;
    last = now;
    const double x = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    for (int i : indices) {
        const ProfileOutput& o = m_outputs[std::size_t(i)];
        candidate(out, i, message(o, std::uint8_t(std::lround(x * o.onValue()))));
    }
}

void MIDIFeedbackState::deck(std::vector<Update>& out, const DeckLights& d, bool sideB, double now) {
    const DeckTable& t = sideB ? kDeckB : kDeckA;
    control(out, t.loaded, d.loaded);
    control(out, t.play, d.playing);
    control(out, t.cue, d.loaded && !d.playing);
    control(out, t.sync, d.sync);
    control(out, t.keyLock, d.keyLock);
    control(out, t.headphone, d.headphone);
    control(out, t.loopIn, d.looping);
    control(out, t.loopOut, d.looping);
    control(out, t.loop4, d.looping);
    control(out, t.slip, d.slip);
    control(out, t.loopBeats, d.looping, d.loopBeats);
    control(out, t.echo, d.echo);
    control(out, t.beatFXToggle, d.beatFX);
    control(out, t.beatFX, d.beatFX, d.beatFXIndex);
    control(out, t.roll, d.roll.has_value(), d.roll);
    control(out, t.echoOut, d.echoOut);
    control(out, t.beatJump, d.loaded);
    for (int k = 0; k < 8; ++k)
        control(out, t.hotCues[std::size_t(k)], d.hotCues & (1u << k));
    meter(out, t.level, d.level, now);
}

std::vector<MIDIFeedbackState::Update> MIDIFeedbackState::updates(const FeedbackLights& lights, double now) {
    std::vector<Update> out;
    deck(out, lights.deckA, false, now);
    deck(out, lights.deckB, true, now);
    for (int i : m_selectedFXOutputs) {
        const ProfileOutput& o = m_outputs[std::size_t(i)];
        candidate(out, i, message(o, lights.effectOn != o.invert.value_or(false) ? o.onValue() : o.offValue()));
    }
    control(out, masterCue, lights.cueMaster);
    for (std::size_t k = 0; k < djcontrol::samplerPads.size(); ++k) {
        const bool lit = lights.crowdMask ? (*lights.crowdMask & (1u << k)) != 0 : int(k) + 1 <= lights.samplerSounds;
        control(out, djcontrol::samplerPads[k], lit);
    }
    return out;
}

void MIDIFeedbackState::forgetSent() {
    std::ranges::fill(m_sent, std::nullopt);
    m_lastLevel = {};
}

std::vector<MIDIMessage> MIDIFeedbackState::restingMessages() const {
    std::vector<MIDIMessage> out;
    for (const ProfileOutput& o : m_outputs) {
        const bool meter = o.control == levelA || o.control == levelB;
        out.push_back(message(o, meter ? 0 : o.invert.value_or(false) ? o.onValue() : o.offValue()));
    }
    return out;
}

}  // namespace marovelle
