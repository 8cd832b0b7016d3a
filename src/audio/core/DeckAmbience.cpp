#include "audio/core/DeckAmbience.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace marovelle {

namespace {

float toward(float value, float target, float step) {
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

} // namespace

DeckAmbience::DeckAmbience(double sampleRate)
    : echo(sampleRate), room(sampleRate), rate(sampleRate), step(static_cast<float>(1.0 / (0.005 * sampleRate))) {}

void DeckAmbience::process(float* left, float* right, int frames, const DeckFXConfiguration& c) {
    const double echoAmount = std::isfinite(c.echoAmount) ? std::clamp(c.echoAmount, 0.0, 1.0) : 0.0;
    const bool echoOn = c.echoEnabled && c.echoAmount > 0;
    const double roomAmount = std::isfinite(c.reverbAmount) ? std::clamp(c.reverbAmount, 0.0, 1.0) : 0.0;
    const bool roomOn = c.reverbAmount > 0;

    const float echoLevel = static_cast<float>(c.echoOut ? echoAmount : echoAmount * 0.55);
    const float roomLevel = static_cast<float>(roomAmount * 0.65);
    if (echoOn) {
        lastEchoMix = echoLevel;
        echoTail = static_cast<std::int64_t>(30 * rate);
    }
    if (roomOn) {
        lastRoomMix = roomLevel;
        roomTail = static_cast<std::int64_t>(8 * rate);
    }
    if (!echoOn && !roomOn && echoTail < 1 && roomTail < 1 && echoMix <= 0 && roomMix <= 0 && killing < 1)
        return;

    echo.configure(c.echoStyle, c.echoTime, c.echoFeedback, c.echoDucking);
    room.setDecay(std::isfinite(c.reverbDecay) ? std::clamp(c.reverbDecay, 0.3, 5.0) : 2.4);

    const bool runEcho = echoOn || echoTail > 0 || echoMix > 0;
    const bool runRoom = roomOn || roomTail > 0 || roomMix > 0;
    float peak = 0;
    for (int i = 0; i < frames; ++i) {
        const float xL = left[i], xR = right[i];
        const bool kill = killing > 0;
        const float sendTarget = kill ? 0.0f : 1.0f;
        echoSend = toward(echoSend, echoOn ? sendTarget : 0.0f, step);
        roomSend = toward(roomSend, roomOn ? sendTarget : 0.0f, step);
        echoMix = toward(echoMix, echoOn ? echoLevel : (c.tails && echoTail > 0) ? lastEchoMix : 0.0f, step);
        roomMix = toward(roomMix, roomOn ? roomLevel : (c.tails && roomTail > 0) ? lastRoomMix : 0.0f, step);

        float eL = 0, eR = 0;
        if (runEcho)
            std::tie(eL, eR) = echo.process(xL, xR, echoSend);
        const float dry = 1 - echoMix * echoSend;
        const float mL = eL * echoMix + xL * dry;
        const float mR = eR * echoMix + xR * dry;

        float rL = 0, rR = 0;
        if (runRoom)
            std::tie(rL, rR) = room.process(mL * roomSend, mR * roomSend);

        if (kill) {
            killGain = std::max(killGain - step, 0.0f);
            killing -= 1;
        }
        const float roomDry = 1 - roomMix * roomSend;
        const float yL = rL * roomMix + mL * roomDry;
        const float yR = rR * roomMix + mR * roomDry;
        left[i] = xL + (yL - xL) * killGain;
        right[i] = xR + (yR - xR) * killGain;

        peak = std::max({peak, std::abs(eL * echoMix), std::abs(eR * echoMix), std::abs(rL * roomMix),
                         std::abs(rR * roomMix)});
        if (!echoOn)
            echoTail = std::max<std::int64_t>(echoTail - 1, 0);
        if (!roomOn)
            roomTail = std::max<std::int64_t>(roomTail - 1, 0);
        if (kill && killing == 0)
            reset();
    }
    hasTail = ((!echoOn && echoTail >= 1) || (!roomOn && roomTail >= 1)) && peak > 5e-5f;
}

void DeckAmbience::reset() {
    echo.reset();
    room.reset();
    echoSend = echoMix = roomSend = roomMix = 0;
    echoTail = roomTail = 0;
    lastEchoMix = lastRoomMix = 0;
    killing = 0;
    killGain = 1;
    hasTail = false;
}

} // namespace marovelle
