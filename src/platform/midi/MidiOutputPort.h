#pragma once

#include <cstdint>
#include <span>

namespace marovelle {

// An output port that sends to any destination. Main thread.
class MidiOutputPort {
public:
    virtual ~MidiOutputPort() = default;
    // False when the message did not go out.
    virtual bool send(std::uint32_t destination, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace marovelle
