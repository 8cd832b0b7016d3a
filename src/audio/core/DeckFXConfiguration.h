#pragma once

#include "audio/core/BeatEffects.h"
#include "audio/core/EchoStyle.h"

#include <cstdint>

namespace marovelle {

// A deck's effect settings as the render core takes them over, whole, from the control thread.
struct DeckFXConfiguration {
    BeatEffects::Kind kind = BeatEffects::Kind::none;
    double depth = 0;
    double period = 0.5;       // seconds
    double gridPeriod = 2.0;   // seconds
    double gridOffset = 0;     // seconds
    bool quantize = false;
    std::uint64_t trigger = 0;     // a new value restarts the beat effect
    std::uint64_t generation = 0;  // records of another generation are dropped
    double echoAmount = 0;
    bool echoEnabled = false;
    double echoTime = 0.25;  // seconds
    double echoFeedback = 0.42;
    EchoStyle echoStyle = EchoStyle::clean;
    double echoDucking = 0;
    bool echoOut = false;
    double reverbAmount = 0;
    double reverbDecay = 2.4;  // seconds
    bool tails = true;

    bool operator==(const DeckFXConfiguration&) const = default;
};

} // namespace marovelle
