#pragma once

#include "audio/player/Player.h"

namespace marovelle {

// What a deck hands back to the library player when DJ mode ends.
struct LiveHandover {
    Player::Track track;
    double position = 0;  // seconds
    bool playing = false;
    double gain = 0;
    bool operator==(const LiveHandover&) const = default;
};

}  // namespace marovelle
