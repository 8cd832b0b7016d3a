#include "audio/midi/MIDIControllerDevice.h"

#include "platform/midi/MidiClient.h"

namespace marovelle {

std::vector<MIDIControllerDevice> MIDIControllerDevice::currentSources(MidiClient& client) {
    std::vector<MIDIControllerDevice> out;
    for (const MidiEndpoint& e : client.sources()) {
        if (e.ref == 0 || e.name.isEmpty())
            continue;
        const QString id = e.uniqueID && *e.uniqueID != 0 ? QString::number(*e.uniqueID)
                                                         : QStringLiteral("endpoint-%1").arg(e.ref);
        out.push_back(MIDIControllerDevice{id, e.name, e.ref});
    }
    return out;
}

}  // namespace marovelle
