#pragma once

#include "audio/core/DeckFXConfiguration.h"
#include "audio/core/StereoEcho.h"
#include "audio/core/StereoRoom.h"

#include <cstdint>

namespace marovelle {

// Echo and room of one deck signal, with tails that ring out after switching off and a 5 ms kill.
struct DeckAmbience {
    StereoEcho echo;
    StereoRoom room;
    double rate;
    float step;  // sends, mixes and the kill ramp move in 5 ms
    float echoSend = 0, echoMix = 0, roomSend = 0, roomMix = 0;
    std::int64_t echoTail = 0, roomTail = 0;  // samples of tail left
    float lastEchoMix = 0, lastRoomMix = 0;
    std::int64_t killing = 0;  // samples of kill left
    float killGain = 1;
    bool hasTail = false;

    explicit DeckAmbience(double sampleRate);

    // In place.
    void process(float* left, float* right, int frames, const DeckFXConfiguration& configuration);
    bool isActive() const { return echoTail > 0 || roomTail > 0 || echoMix > 0 || roomMix > 0 || killing > 0; }
    // Fades to dry within 5 ms, then empties everything.
    void kill() { killing = std::max<std::int64_t>(static_cast<std::int64_t>(0.005 * rate), 1); }
    void reset();
};

} // namespace marovelle
