#include "audio/core/IsolatorEQ.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

namespace {
constexpr double kButterworthQ = 1.0 / std::numbers::sqrt2;
constexpr float kDenormalGuard = 1e-20f;
} // namespace

IsolatorEQ::IsolatorEQ(double sampleRate) {
    const double lowCorner = std::min(0.45 * sampleRate, 250.0);
    const double highCorner = std::min(0.45 * sampleRate, 2500.0);
    lowA = lowB = Biquad::lowPass(lowCorner, sampleRate, kButterworthQ);
    restA = restB = Biquad::highPass(lowCorner, sampleRate, kButterworthQ);
    midA = midB = Biquad::lowPass(highCorner, sampleRate, kButterworthQ);
    highA = highB = Biquad::highPass(highCorner, sampleRate, kButterworthQ);
    // All-pass with the high crossover's poles: keeps the low band in phase with mid and high.
    lowPhase.b0 = highA.a2;
    lowPhase.b1 = highA.a1;
    lowPhase.b2 = 1;
    lowPhase.a1 = highA.a1;
    lowPhase.a2 = highA.a2;
}

float IsolatorEQ::gain(double knob) {
    if (knob >= 0)
        return static_cast<float>(std::pow(10.0, 6.0 * knob / 20.0));
    if (knob > -0.985) {
        const double g = knob + 1.0;
        return static_cast<float>(g * g);
    }
    return 0.0f;
}

void IsolatorEQ::process(std::span<float> samples, Gains target) {
    const std::size_t n = samples.size();
    // Local copies keep the nine sections in registers for the whole block.
    Biquad la = lowA, lb = lowB, ra = restA, rb = restB, ma = midA, mb = midB, ha = highA, hb = highB,
           ph = lowPhase;
    const Gains from = gains;
    const float dl = target.low - from.low;
    const float dm = target.mid - from.mid;
    const float dh = target.high - from.high;
    const float scale = 1.0f / static_cast<float>(std::max<std::size_t>(n, 1));
    for (std::size_t i = 0; i < n; ++i) {
        const float x = samples[i] + kDenormalGuard;
        const float low = ph.step(lb.step(la.step(x)));
        const float rest = rb.step(ra.step(x));
        const float mid = mb.step(ma.step(rest));
        const float high = hb.step(ha.step(rest));
        const float t = i + 1 == n ? 1.0f : static_cast<float>(i + 1) * scale;
        samples[i] = low * (from.low + dl * t) + mid * (from.mid + dm * t) + high * (from.high + dh * t);
    }
    lowA = la, lowB = lb, restA = ra, restB = rb, midA = ma, midB = mb, highA = ha, highB = hb, lowPhase = ph;
    gains = target;
}

} // namespace marovelle
