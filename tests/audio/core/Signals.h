#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace marovelle::test {

inline std::vector<float> sine(double frequency, double sampleRate, std::size_t frames, double amplitude = 1.0) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate));
    return out;
}

inline double rms(std::span<const float> samples) {
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

inline double decibels(double ratio) { return 20.0 * std::log10(ratio); }

} // namespace marovelle::test
