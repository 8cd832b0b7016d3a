#pragma once

#include <cstdint>

namespace marovelle {

// One MIDI 1.0 channel message; also what the lights send back.
struct MIDIMessage {
    std::uint8_t status = 0;  // 0x80 … 0xEF
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;   // 0 for one-byte messages
    std::uint64_t timestamp = 0;  // host time of the packet that brought the last byte

    std::uint8_t type() const { return status & 0xF0; }
    std::uint8_t channel() const { return status & 0x0F; }
    bool operator==(const MIDIMessage&) const = default;
};

}  // namespace marovelle
