#include "audio/core/SweepFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

namespace {

constexpr std::size_t kChunk = 8;
constexpr double kDeadZone = 0.02;
constexpr double kFadeWidth = 0.06;
constexpr float kStage1Damping = 1.8477458f;

struct Section {
    float g;
    float k;
    float a;
};

Section section(float g, float k) { return {g, k, 1.0f / (1.0f + g * (g + k))}; }

float run(SweepFilter::Stage& stage, const Section& s, float u, bool highPass) {
    const float v3 = u - stage.ic2;
    const float bp = s.a * stage.ic1 + s.a * s.g * v3;
    const float lp = stage.ic2 + s.a * s.g * stage.ic1 + s.a * s.g * s.g * v3;
    stage.ic1 = 2 * bp - stage.ic1;
    stage.ic2 = 2 * lp - stage.ic2;
    return highPass ? u - s.k * bp - lp : lp;
}

} // namespace

double SweepFilter::cutoff(double magnitude, bool highPass) const {
    const double fc = highPass ? 20.0 * std::pow(350.0, magnitude) : 20000.0 * std::pow(0.0035, magnitude);
    return std::min(fc, 0.45 * sampleRate);
}

void SweepFilter::process(std::span<float> samples, double target) {
    if (target == 0 && wet == 0) {
        knob = 0;
        return;
    }
    if (samples.empty()) {
        if (wet == 0 && knob == 0)
            clearStages();
        return;
    }
    for (std::size_t begin = 0; begin < samples.size(); begin += kChunk) {
        const std::size_t length = std::min(kChunk, samples.size() - begin);

        double smoothed = knob + (target - knob) * 0.1;
        if (std::abs(target - smoothed) < 0.0005)
            smoothed = target;
        knob = smoothed;
        double m = std::abs(smoothed);
        const bool wantHighPass = smoothed > 0;
        if (wantHighPass != highPassActive) {
            if (wet == 0) {
                highPassActive = wantHighPass;
                clearStages();
            } else {
                // Fade the old side out first; the switch waits until the chunk that finds it dry.
                m = 0;
            }
        }

        const double fc = cutoff(m, highPassActive);
        const float g = static_cast<float>(std::tan(std::numbers::pi * fc / sampleRate));
        const float targetWet =
            m < kDeadZone ? 0.0f : static_cast<float>(std::min((m - kDeadZone) / kFadeWidth, 1.0));
        // Resonance grows as the filter closes.
        const Section first = section(g, kStage1Damping);
        const Section second = section(g, static_cast<float>(1.0 / (1.3066 + 0.8 * m)));

        const float from = wet;
        const float step = (targetWet - from) / static_cast<float>(length);
        for (std::size_t j = 0; j < length; ++j) {
            float& sample = samples[begin + j];
            const float x = sample;
            const float y1 = run(stage1, first, x + 1e-20f, highPassActive);
            const float y2 = run(stage2, second, y1, highPassActive);
            const float w = j + 1 == length ? targetWet : from + step * static_cast<float>(j + 1);
            sample = x + w * (y2 - x);
        }
        wet = targetWet;
    }
    if (wet == 0 && knob == 0)
        clearStages();
}

} // namespace marovelle
