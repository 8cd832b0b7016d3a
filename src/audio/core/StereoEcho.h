#pragma once

#include "audio/core/EchoStyle.h"
#include "audio/core/FXDelayLine.h"

#include <utility>

namespace marovelle {

// A deck's tempo echo: two fractional delay lines with band-limited feedback, optional
// ping-pong cross feed, ducking under the input and 20 ms crossfades when the time changes.
struct StereoEcho {
    double rate;
    FXDelayLine left, right;
    double time = 1;     // samples
    double oldTime = 1;  // samples
    float timeFade = 1;
    float timeStep;
    bool prepared = false;
    float ping = 0, feedback = 0;
    float lowL = 0, lowR = 0, bassL = 0, bassR = 0;
    float envelope = 0;
    float lowCoefficient = 0, highCoefficient = 0;
    float attack, release;
    float pingTarget = 0, feedbackTarget = 0;
    float ducking = 0, duckingTarget = 0;
    float filteredMix = 0, filteredTarget = 0;

    explicit StereoEcho(double sampleRate);

    void configure(EchoStyle style, double seconds, double feedbackAmount, double duckingAmount);
    std::pair<float, float> process(float a, float b, float send);
    void reset();
};

} // namespace marovelle
