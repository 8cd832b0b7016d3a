#pragma once

#include <cstdint>
#include <optional>

#include "audio/midi/DeckLights.h"

namespace marovelle {

class CrowdControllerSignal;
class DJEngine;
class DJSettings;

// Everything the controller's lights show, gathered for one push.
struct FeedbackLights {
    DeckLights deckA, deckB;
    bool cueMaster = false;
    bool effectOn = false;
    int samplerSounds = 0;
    std::optional<std::uint8_t> crowdMask;

    // `fxSides` as the router keeps them (bit 0 side a, bit 1 side b; none counts as a).
    // The engine has no sampler yet, so no pad shows a loaded sound.
    static FeedbackLights gather(const DJEngine& engine, std::uint8_t fxSides, const DJSettings& settings,
                                 CrowdControllerSignal* crowd, double now);
};

}  // namespace marovelle
