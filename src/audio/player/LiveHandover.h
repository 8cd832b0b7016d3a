#pragma once

#include "audio/deck/PlayerTrack.h"

namespace marovelle {

// What a deck hands back to the library player when DJ mode ends.
struct LiveHandover {
    PlayerTrack track;
    double position = 0;  // seconds
    bool playing = false;
    double gain = 0;
    bool operator==(const LiveHandover&) const = default;
};

}  // namespace marovelle
