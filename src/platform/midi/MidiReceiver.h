#pragma once

#include <cstddef>
#include <cstdint>

namespace marovelle {

// Receives the raw bytes of one connected source on the MIDI thread. Implementations must not
// lock, allocate, log or wait.
class MidiReceiver {
public:
    virtual ~MidiReceiver() = default;
    // `reference` is what the source was connected with; `hostTime` is steady-clock nanoseconds.
    virtual void received(const std::uint8_t* bytes, std::size_t count, std::uint64_t hostTime,
                          std::int64_t reference) noexcept = 0;
};

}  // namespace marovelle
