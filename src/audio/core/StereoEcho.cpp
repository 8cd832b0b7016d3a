#include "audio/core/StereoEcho.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

namespace {

int lineLength(double rate) { return std::max(static_cast<int>(16 * rate) + 4, 4); }

float glide(float value, float target, float step) {
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

} // namespace

StereoEcho::StereoEcho(double sampleRate)
    : rate(sampleRate),
      left(lineLength(sampleRate)),
      right(lineLength(sampleRate)),
      timeStep(static_cast<float>(1.0 / (0.02 * sampleRate))),
      attack(static_cast<float>(1 - std::exp(-1 / (0.005 * sampleRate)))),
      release(static_cast<float>(1 - std::exp(-1 / (0.15 * sampleRate)))) {}

void StereoEcho::configure(EchoStyle style, double seconds, double feedbackAmount, double duckingAmount) {
    const double delay = std::clamp(rate * (std::isfinite(seconds) ? seconds : 0.25), 1.0, 16 * rate);
    if (!prepared) {
        time = oldTime = delay;
        prepared = true;
    } else if (timeFade >= 1 && std::abs(delay - time) > 0.25) {
        // A change during a running crossfade waits for the next configuration after it.
        oldTime = time;
        time = delay;
        timeFade = 0;
    }
    pingTarget = style == EchoStyle::pingPong ? 1 : 0;
    feedbackTarget = !std::isfinite(feedbackAmount) ? 0.0f
                     : feedbackAmount >= 0.85     ? 0.85f
                                                  : static_cast<float>(std::max(feedbackAmount, 0.0));
    duckingTarget = std::isfinite(duckingAmount) ? static_cast<float>(std::clamp(duckingAmount, 0.0, 1.0)) : 0.0f;
    filteredTarget = (style == EchoStyle::lowCut || style == EchoStyle::dub) ? 1 : 0;
    const double upper = style == EchoStyle::dub ? 2600.0 : 7000.0;
    const double lower = style == EchoStyle::lowCut ? 250.0 : style == EchoStyle::dub ? 160.0 : 35.0;
    constexpr double twoPi = 2 * std::numbers::pi;
    lowCoefficient = static_cast<float>(1 - std::exp(-twoPi * std::min(0.4 * rate, upper) / rate));
    highCoefficient = static_cast<float>(1 - std::exp(-twoPi * lower / rate));
}

std::pair<float, float> StereoEcho::process(float a, float b, float send) {
    const float oL = left.read(oldTime), oR = right.read(oldTime);
    const float nL = left.read(time), nR = right.read(time);
    const float dL = oL + (nL - oL) * timeFade;
    const float dR = oR + (nR - oR) * timeFade;
    timeFade = std::min(timeFade + timeStep, 1.0f);

    ping = glide(ping, pingTarget, timeStep);
    feedback = glide(feedback, feedbackTarget, timeStep);
    ducking = glide(ducking, duckingTarget, timeStep);
    filteredMix = glide(filteredMix, filteredTarget, timeStep);

    lowL += (dL - lowL) * lowCoefficient;
    bassL += (lowL - bassL) * highCoefficient;
    const float hL = lowL - bassL;
    lowR += (dR - lowR) * lowCoefficient;
    bassR += (lowR - bassR) * highCoefficient;
    const float hR = lowR - bassR;

    // At ping 1 the mono input enters the left line only and each line feeds the other.
    left.write(finiteOrZero(send * (a + ((a + b) * 0.5f - a) * ping) + feedback * (hL + (hR - hL) * ping)));
    right.write(finiteOrZero(send * b * (1 - ping) + feedback * (hR + (hL - hR) * ping)));

    const float e = std::max(std::abs(a), std::abs(b));
    envelope += (e - envelope) * (e > envelope ? attack : release);

    const float duck = 1 / (1 + 8 * envelope * ducking);
    return {(dL + (hL - dL) * filteredMix) * duck, (dR + (hR - dR) * filteredMix) * duck};
}

void StereoEcho::reset() {
    left.reset();
    right.reset();
    prepared = false;
    lowL = lowR = bassL = bassR = 0;
    envelope = 0;
    timeFade = 1;
    ping = feedback = ducking = filteredMix = 0;
}

} // namespace marovelle
