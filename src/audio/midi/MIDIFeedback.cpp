#include "audio/midi/MIDIFeedback.h"

#include "platform/midi/MidiOutputPort.h"
#include "platform/work/Clock.h"

namespace marovelle {

MIDIFeedback::MIDIFeedback(Clock& clock) : m_clock(clock) {}

MIDIFeedback::~MIDIFeedback() { stopHeartbeat(); }

bool MIDIFeedback::sendBytes(std::uint32_t destination, const std::uint8_t* bytes, std::size_t count) {
    return m_port && m_port->send(destination, std::span(bytes, count));
}

void MIDIFeedback::stopHeartbeat() {
    if (m_heartbeat)
        m_clock.cancel(m_heartbeat);
    m_heartbeat = 0;
}

void MIDIFeedback::configure(const std::optional<ControllerProfile>& profile, std::vector<std::uint32_t> destinations) {
    stopHeartbeat();
    lightsOff();
    m_destinations = std::move(destinations);
    m_state = MIDIFeedbackState(profile && profile->outputs ? *profile->outputs : std::vector<ProfileOutput>{});
    if (!m_port) {
        m_isEnabled = false;
        return;
    }
    m_isEnabled = !m_state.outputs().empty() && !m_destinations.empty();
    if (m_destinations.empty() || !profile || !profile->heartbeat || !profile->heartbeat->isValid())
        return;
    m_beat = *profile->heartbeat;
    const auto beat = [this] {
        if (!m_port || m_destinations.empty() || !m_beat)
            return;
        for (std::uint32_t d : m_destinations)
            sendBytes(d, m_beat->bytes.data(), m_beat->bytes.size());
    };
    beat();  // the first one goes out at once
    m_heartbeat = m_clock.every(m_beat->intervalMilliseconds, beat);
}

void MIDIFeedback::reset() {
    stopHeartbeat();
    m_beat.reset();
    lightsOff();
    m_destinations.clear();
    m_state = MIDIFeedbackState();
    m_isEnabled = false;
}

void MIDIFeedback::sendSetup(const std::vector<ProfileSetupMessage>& setup, bool jogVinylMode) {
    for (const ProfileSetupMessage& s : setup) {
        const std::uint8_t bytes[3] = {std::uint8_t((s.kind & 0xF0) | (s.channel & 0x0F)), s.number,
                                       s.follows ? std::uint8_t(jogVinylMode ? 127 : 0) : s.value};
        for (std::uint32_t d : m_destinations)
            sendBytes(d, bytes, 3);
    }
    forgetSent();
}

void MIDIFeedback::send(const std::vector<MIDIFeedbackState::Update>& updates) {
    if (!m_port || m_destinations.empty())
        return;
    for (const auto& u : updates) {
        const std::uint8_t bytes[3] = {u.message.status, u.message.data1, u.message.data2};
        bool all = true;
        for (std::uint32_t d : m_destinations)
            all = sendBytes(d, bytes, 3) && all;
        if (all)
            m_state.recordSent(u);
    }
}

void MIDIFeedback::push(const FeedbackLights& lights, double now) {
    if (!m_isEnabled)
        return;
    send(m_state.updates(lights, now));
}

void MIDIFeedback::lightsOff() {
    if (m_port && !m_destinations.empty())
        for (const MIDIMessage& m : m_state.restingMessages()) {
            const std::uint8_t bytes[3] = {m.status, m.data1, m.data2};
            for (std::uint32_t d : m_destinations)
                sendBytes(d, bytes, 3);
        }
    m_state = MIDIFeedbackState(m_state.outputs());
}

}  // namespace marovelle
