#pragma once

#include <span>

namespace marovelle {

// One-knob DJ filter: below the centre a low-pass sweeps down, above it a high-pass sweeps up.
// Two state-variable stages make a 4th-order slope; a small dead zone around the centre stays dry.
struct SweepFilter {
    struct Stage {
        float ic1 = 0;
        float ic2 = 0;
        bool operator==(const Stage&) const = default;
    };

    Stage stage1;
    Stage stage2;
    double sampleRate;
    double knob = 0;
    float wet = 0;
    bool highPassActive = false;

    explicit SweepFilter(double sampleRate) : sampleRate(sampleRate) {}

    // Cut-off for a smoothed knob magnitude on one side, limited to 0.45 × the sample rate.
    double cutoff(double magnitude, bool highPass) const;

    // In place, gliding toward the target knob (−1 … +1).
    void process(std::span<float> samples, double target);

private:
    void clearStages() { stage1 = stage2 = Stage{}; }
};

} // namespace marovelle
