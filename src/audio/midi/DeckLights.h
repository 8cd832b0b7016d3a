#pragma once

#include <cstdint>
#include <optional>

namespace marovelle {

class DJDeck;

// The lights of one deck, taken from its published state.
struct DeckLights {
    bool loaded = false;
    bool playing = false;
    bool sync = false;
    bool keyLock = false;
    bool headphone = false;
    bool looping = false;
    std::optional<double> loopBeats;
    bool slip = false;
    bool echo = false;
    bool beatFX = false;
    std::optional<double> beatFXIndex;
    std::optional<double> roll;
    bool echoOut = false;
    std::uint8_t hotCues = 0;  // bit i: hot cue i+1 is set
    double level = 0;

    // Key lock, headphone cue, loops and rolls, slip, echo, beat effects, hot cues and the
    // meter are not published by the deck yet; those lights stay dark until it does.
    static DeckLights from(const DJDeck& deck);
    bool operator==(const DeckLights&) const = default;
};

}  // namespace marovelle
