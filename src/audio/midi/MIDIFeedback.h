#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/midi/ControllerProfile.h"
#include "audio/midi/MIDIFeedbackState.h"

namespace marovelle {

class Clock;
class MidiOutputPort;

// Sends the controller's lights: only what changed since the last push, a SysEx heartbeat when
// the profile asks for one, and every light's resting value when the device goes. Main thread.
class MIDIFeedback {
public:
    explicit MIDIFeedback(Clock& clock);
    ~MIDIFeedback();

    // The output port, once there is one; none sends nothing.
    void setPort(MidiOutputPort* port) { m_port = port; }
    MidiOutputPort* port() const { return m_port; }
    const std::vector<std::uint32_t>& destinations() const { return m_destinations; }
    MIDIFeedbackState& state() { return m_state; }
    bool isEnabled() const { return m_isEnabled; }
    bool heartbeatRunning() const { return m_heartbeat != 0; }

    // Old lights to rest, then the new destinations and the profile's outputs and heartbeat.
    void configure(const std::optional<ControllerProfile>& profile, std::vector<std::uint32_t> destinations);
    void reset();
    void sendSetup(const std::vector<ProfileSetupMessage>& setup, bool jogVinylMode);
    // Sends every update; one is remembered only when it reached every destination.
    void send(const std::vector<MIDIFeedbackState::Update>& updates);
    void push(const FeedbackLights& lights, double now);
    void lightsOff();
    void forgetSent() { m_state.forgetSent(); }

private:
    bool sendBytes(std::uint32_t destination, const std::uint8_t* bytes, std::size_t count);
    void stopHeartbeat();

    Clock& m_clock;
    MidiOutputPort* m_port = nullptr;
    std::vector<std::uint32_t> m_destinations;
    MIDIFeedbackState m_state;
    std::optional<ProfileHeartbeat> m_beat;
    quint64 m_heartbeat = 0;
    bool m_isEnabled = false;
};

}  // namespace marovelle
