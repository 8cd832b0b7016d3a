#pragma once

#include "audio/core/Biquad.h"

#include <span>

namespace marovelle {

// Three-band kill EQ on 4th-order Linkwitz–Riley crossovers; with all gains at 1 the bands
// sum to an all-pass, so the centre position colours nothing.
struct IsolatorEQ {
    struct Gains {
        float low = 1;
        float mid = 1;
        float high = 1;
        bool operator==(const Gains&) const = default;
    };

    Biquad lowA, lowB;
    Biquad restA, restB;
    Biquad midA, midB;
    Biquad highA, highB;
    Biquad lowPhase;
    Gains gains;

    explicit IsolatorEQ(double sampleRate);

    // Band gain for a knob in −1 … +1: +6 dB at +1, (v + 1)² below the centre, killed from −0.985.
    static float gain(double knob);

    // In place; the gains glide linearly from the previous block's to these across the block.
    void process(std::span<float> samples, Gains target);
};

} // namespace marovelle
