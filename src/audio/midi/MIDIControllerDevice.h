#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace marovelle {

class MidiClient;

// A MIDI source the controller can connect to. The id is the source's stable unique id in
// decimal, or "endpoint-" and its reference when it has none.
struct MIDIControllerDevice {
    QString id;
    QString name;
    std::uint32_t endpoint = 0;
    bool operator==(const MIDIControllerDevice&) const = default;

    // The client's sources in its order; sources without a name are not offered.
    static std::vector<MIDIControllerDevice> currentSources(MidiClient& client);
};

}  // namespace marovelle
