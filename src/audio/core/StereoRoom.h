#pragma once

#include "audio/core/FXDelayLine.h"

#include <array>
#include <utility>

namespace marovelle {

// A deck's room reverb: four all-pass diffusers into eight damped feedback lines mixed by a
// Hadamard matrix.
struct StereoRoom {
    std::array<FXDelayLine, 8> lines;
    std::array<double, 8> lengths;
    std::array<FXDelayLine, 4> diffusers;
    std::array<double, 4> diffusionLengths;
    std::array<float, 8> damp{};
    std::array<float, 8> gains{};
    float damping;
    double rate;
    double lastDecay = -1;

    explicit StereoRoom(double sampleRate);

    // Every line loses 60 dB in `decay` seconds; recomputed only when it changes.
    void setDecay(double decay);
    std::pair<float, float> process(float a, float b);
    void reset();
};

} // namespace marovelle
