#include "audio/core/Biquad.h"

#include <cmath>
#include <numbers>

namespace marovelle {

namespace {

struct Shape {
    double cosine;
    double alpha;
};

Shape shape(double frequency, double sampleRate, double q) {
    const double omega = 2.0 * std::numbers::pi * frequency / sampleRate;
    return {std::cos(omega), std::sin(omega) / (2.0 * q)};
}

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad section;
    section.b0 = static_cast<float>(b0 / a0);
    section.b1 = static_cast<float>(b1 / a0);
    section.b2 = static_cast<float>(b2 / a0);
    section.a1 = static_cast<float>(a1 / a0);
    section.a2 = static_cast<float>(a2 / a0);
    return section;
}

} // namespace

Biquad Biquad::lowPass(double frequency, double sampleRate, double q) {
    const auto [c, alpha] = shape(frequency, sampleRate, q);
    return normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::highPass(double frequency, double sampleRate, double q) {
    const auto [c, alpha] = shape(frequency, sampleRate, q);
    return normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::allPass(double frequency, double sampleRate, double q) {
    const auto [c, alpha] = shape(frequency, sampleRate, q);
    return normalised(1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha);
}

} // namespace marovelle
