#pragma once

#include "platform/midi/MidiClient.h"

#include <memory>

namespace marovelle {

// MidiClient on RtMidi. Each connected source gets an RtMidi input of its own, so any number
// can be open at once; the output reopens on the destination it is asked to send to. RtMidi
// reports no device changes, so the lists are compared once a second.
class RtMidiClient final : public MidiClient {
public:
    enum class Api { alsa, jack };
    // Nothing when the API cannot be reached.
    static std::unique_ptr<RtMidiClient> open(Api api, const QString& clientName);
    ~RtMidiClient() override;

    std::vector<MidiEndpoint> sources() override;
    std::vector<MidiEndpoint> destinations() override;
    std::unique_ptr<MidiInputPort> makeInputPort(const QString& name, MidiReceiver& receiver) override;
    std::unique_ptr<MidiOutputPort> makeOutputPort(const QString& name) override;
    void watch(Clock& clock) override;

    struct State;

private:
    explicit RtMidiClient(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace marovelle
