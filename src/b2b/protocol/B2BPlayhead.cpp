#include "b2b/protocol/B2BPlayhead.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

double B2BPlayhead::advance(const B2BDeckState& state, double nowHost, double localTime, double delay) {
    const double dt = localTime - received;
    const double prediction = source + rate * std::max(nowHost - hostTime, 0.0);
    const double tolerance = state.appliedSerial == serial ? 0.06 : 0.008;
    const bool sameRun = generation == state.generation && dt >= 0 && dt <= 0.8 && rate != 0 && state.speed != 0 &&
                         (rate > 0) == (state.speed > 0) && std::abs(state.position - prediction) <= tolerance;

    double target = state.position + delay * state.speed;
    const std::optional<double> beats = state.loopBeats ? state.loopBeats : state.rollBeats;
    if (beats && state.bpm && *state.bpm > 0) {
        const double length = *beats * 60 / *state.bpm;
        if (length > 0 && target >= state.loopStart + length)
            target = state.loopStart + std::fmod(target - state.loopStart, length);
    }
    const double carried = shown + std::max(dt, 0.0) * rate;
    const double next = sameRun && std::abs(target - carried) <= 0.06
                            ? carried + (1 - std::exp(-dt / 0.15)) * (target - carried)
                            : target;

    generation = state.generation;
    serial = state.appliedSerial;
    source = state.position;
    hostTime = nowHost;
    rate = state.speed;
    received = localTime;
    shown = std::clamp(next, 0.0, std::max(state.duration, 0.0));
    return shown;
}

}  // namespace marovelle
