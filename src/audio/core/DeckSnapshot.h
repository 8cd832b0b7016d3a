#pragma once

#include <cstdint>

namespace marovelle {

// What a deck's render published after its last chunk.
struct DeckSnapshot {
    double position = 0;        // seconds, first frame of the last chunk
    double speed = 0;           // relative to normal; 0 when stopped and not scratching
    std::uint64_t hostTime = 0;  // of that chunk; 0 when the host gave none
    std::uint64_t serial = 0;    // of the last command applied
    bool running = false;
    std::uint32_t ended = 0;     // times playback ran into the end of a fully decoded track
    double slipPosition = 0;     // seconds
    bool stretching = false;
    std::uint8_t economy = 0;    // 0 … 2

    bool operator==(const DeckSnapshot&) const = default;
};

} // namespace marovelle
