#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/midi/MidiEndpoint.h"
#include "platform/midi/MidiInputPort.h"
#include "platform/midi/MidiOutputPort.h"
#include "platform/midi/MidiReceiver.h"

namespace marovelle {

class Clock;

// The program's connection to the system's MIDI: its sources and destinations, ports, and a
// notice when either list changes. Main thread.
class MidiClient {
public:
    virtual ~MidiClient() = default;

    // Other software's sources and destinations; the program's own ports are left out.
    virtual std::vector<MidiEndpoint> sources() = 0;
    virtual std::vector<MidiEndpoint> destinations() = 0;
    // Nothing when the port cannot be made. The receiver outlives the port.
    virtual std::unique_ptr<MidiInputPort> makeInputPort(const QString& name, MidiReceiver& receiver) = 0;
    virtual std::unique_ptr<MidiOutputPort> makeOutputPort(const QString& name) = 0;

    // From now on `changed` is called on the calling (main) thread after the sources or
    // destinations changed; `clock` times the watch where the system reports nothing itself.
    virtual void watch(Clock& clock) = 0;
    std::function<void()> changed;

    // The system's MIDI through RtMidi: the ALSA sequencer, or JACK MIDI where there is no
    // sequencer ("MAROVELLE_MIDI_API" = "alsa" or "jack" chooses). Nothing when neither is
    // there. Any thread.
    static std::unique_ptr<MidiClient> system(const QString& clientName);
};

}  // namespace marovelle
