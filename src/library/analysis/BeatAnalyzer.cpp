#include "library/analysis/BeatAnalyzer.h"

#include "library/analysis/BeatMath.h"

#include <algorithm>
#include <numbers>

namespace marovelle {

namespace {

constexpr std::size_t envelopeReserve = 108000;  // six minutes at 300 hops per second

}  // namespace

BeatAnalyzer::BeatAnalyzer(double sampleRate)
    : sampleRate_(sampleRate),
      hop_(std::max<std::int64_t>(std::isfinite(sampleRate / 300.0) ? std::int64_t(sampleRate / 300.0) : 0, 32)),
      lowCoefficient_(float(1.0 - std::exp(-2.0 * std::numbers::pi * 150.0 / sampleRate))),
      highCoefficient_(float(1.0 - std::exp(-2.0 * std::numbers::pi * 4000.0 / sampleRate))) {
    fullEnvelope_.reserve(envelopeReserve);
    lowEnvelope_.reserve(envelopeReserve);
    highEnvelope_.reserve(envelopeReserve);
}

void BeatAnalyzer::completeHop() {
    const float hop = float(hop_);
    fullEnvelope_.push_back(std::sqrt(energyFull_ / hop));
    lowEnvelope_.push_back(std::sqrt(energyLow_ / hop));
    highEnvelope_.push_back(std::sqrt(energyHigh_ / hop));
    energyFull_ = energyLow_ = energyHigh_ = 0.0f;
    count_ = 0;
    // In digital silence the one-pole states sink into (and can stick at) subnormal values,
    // which are very slow on x86; states this small change no envelope value.
    if (std::abs(lowState_) < 1e-30f)
        lowState_ = 0.0f;
    if (std::abs(highState_) < 1e-30f)
        highState_ = 0.0f;
}

std::optional<double> BeatAnalyzer::estimateTempo() const {
    // A rate that is not a positive number has no hop timing (and must not reach the integer conversions below).
    if (!std::isfinite(sampleRate_) || sampleRate_ <= 0.0)
        return std::nullopt;
    const std::int64_t n = std::int64_t(fullEnvelope_.size());
    const double fps = sampleRate_ / double(hop_);
    const double hpm = 60.0 * fps;
    if (n <= std::int64_t(fps * 8.0))
        return std::nullopt;

    // Each hop's compressed level is needed twice (as the rise's end and as the next one's start).
    const auto compressed = [n](const std::vector<float>& e) {
        std::vector<float> c(static_cast<size_t>(n));
        for (std::int64_t i = 0; i < n; ++i)
            c[size_t(i)] = std::log(1.0f + 100.0f * e[size_t(i)]);
        return c;
    };
    const std::vector<float> full = compressed(fullEnvelope_), low = compressed(lowEnvelope_),
                             high = compressed(highEnvelope_);
    std::vector<float> novelty(static_cast<size_t>(n), 0.0f);
    const auto rise = [](const std::vector<float>& c, std::int64_t i) { return c[size_t(i)] - c[size_t(i - 1)]; };
    for (std::int64_t i = 1; i < n; ++i) {
        novelty[size_t(i)] = 0.4f * std::max(rise(full, i), 0.0f) + std::max(rise(low, i), 0.0f)
                             + 0.5f * std::max(rise(high, i), 0.0f);
    }

    // Local mean removal over half a second.
    const std::int64_t w = std::max<std::int64_t>(std::int64_t(fps * 0.5), 1);
    std::vector<float> flux(static_cast<size_t>(n));
    float running = 0.0f;
    for (std::int64_t j = 0; j < n; ++j) {
        running += novelty[size_t(j)];
        if (j >= w)
            running -= novelty[size_t(j - w)];
        const float mean = running / float(std::min(j + 1, w));
        flux[size_t(j)] = std::max(novelty[size_t(j)] - mean, 0.0f);
    }

    const float energy = beatmath::dot(flux.data(), flux.data(), size_t(n));
    if (!(energy > 1e-6f))
        return std::nullopt;

    const std::int64_t minLag = std::int64_t(std::round(hpm / 200.0));
    const std::int64_t maxLag = std::int64_t(std::round(hpm / 60.0));
    const std::int64_t upper = std::min(4 * maxLag + 2, n / 2);
    if (minLag + 2 >= upper)
        return std::nullopt;

    std::vector<float> ac(size_t(upper + 1), 0.0f);
    for (std::int64_t lag = minLag; lag <= upper; ++lag)
        ac[size_t(lag)] = beatmath::dot(flux.data(), flux.data() + lag, size_t(n - lag)) / energy;
    std::vector<float> sm = ac;
    for (std::int64_t lag = minLag + 1; lag < upper; ++lag)
        sm[size_t(lag)] = 0.25f * ac[size_t(lag - 1)] + 0.5f * ac[size_t(lag)] + 0.25f * ac[size_t(lag + 1)];

    const auto value = [&](double lambda) -> float {
        const std::int64_t i = std::int64_t(lambda);
        if (i < minLag || i + 1 > upper)
            return 0.0f;
        const float f = float(lambda - double(i));
        return (1.0f - f) * sm[size_t(i)] + f * sm[size_t(i + 1)];
    };
    const auto score = [&](double lambda) -> float {
        const double octaves = std::log2(hpm / lambda / 122.0);
        const float g = float(0.65 + 0.35 * std::exp(-0.5 * octaves * octaves));
        return (value(lambda) + 0.6f * value(2.0 * lambda) + 0.3f * value(3.0 * lambda) + 0.25f * value(4.0 * lambda))
               * g;
    };

    float bestScore = -1.0f;
    double bestLag = double(minLag);
    for (std::int64_t tenths = minLag * 10; tenths <= maxLag * 10; ++tenths) {
        const double lambda = double(tenths) / 10.0;
        const float s = score(lambda);
        if (s > bestScore) {
            bestScore = s;
            bestLag = lambda;
        }
    }
    if (!(bestScore > 0.02f))
        return std::nullopt;

    double lag = bestLag;
    if (bestLag > double(minLag) && bestLag < double(maxLag)) {
        const double sMinus = score(bestLag - 0.1), s0 = score(bestLag), sPlus = score(bestLag + 0.1);
        const double d = sMinus - 2.0 * s0 + sPlus;
        if (std::abs(d) > 1e-9) {
            const double o = (sMinus - sPlus) * 0.5 / d;
            if (std::abs(o) < 1.0)
                lag = bestLag + 0.1 * o;
        }
    }

    double tempo = hpm / lag;
    if (tempo < 70.0 && 0.3f * value(lag) <= value(lag / 2.0))
        tempo = hpm / (lag / 2.0);
    return tempo;
}

}  // namespace marovelle
