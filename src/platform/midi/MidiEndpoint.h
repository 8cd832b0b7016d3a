#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace marovelle {

// A MIDI source or destination as the system lists it now.
struct MidiEndpoint {
    std::uint32_t ref = 0;                // valid while the endpoint is present; never 0
    QString name;                         // display name
    std::optional<std::int32_t> uniqueID; // stable across reconnects, when the system has one
    std::uint32_t entity = 0;             // the device it belongs to; 0 when unknown
    bool operator==(const MidiEndpoint&) const = default;
};

}  // namespace marovelle
