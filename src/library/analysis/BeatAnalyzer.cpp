#include "library/analysis/BeatAnalyzer.h"

#include "library/analysis/BeatMath.h"

#include <algorithm>
#include <numbers>

namespace marovelle {

namespace {

constexpr std::size_t envelopeReserve = 108000;  // six minutes at 300 hops per second
// Four one-pole stages at 10 Hz: the power ripple of a 40 Hz bass (80 Hz) is 70 dB down and
// the beating of a held chord's partials (25-60 Hz) at least 35 dB, while onsets 60 ms apart
// still stand apart.
constexpr double powerCutoff = 10.0;
// Normalised autocorrelation the beat period must reach; pulses score 0.35 and more, held
// chords and noise 0.1 and less.
constexpr float pulseGate = 0.2f;
// Octaves whose scores differ by less than this count as equal, and equal scores go to the
// faster tempo.
constexpr float octaveTie = 0.9f;

}  // namespace

BeatAnalyzer::BeatAnalyzer(double sampleRate)
    : sampleRate_(sampleRate),
      hop_(std::max<std::int64_t>(std::isfinite(sampleRate / 300.0) ? std::int64_t(sampleRate / 300.0) : 0, 32)),
      lowCoefficient_(float(1.0 - std::exp(-2.0 * std::numbers::pi * 150.0 / sampleRate))),
      highCoefficient_(float(1.0 - std::exp(-2.0 * std::numbers::pi * 4000.0 / sampleRate))),
      powerCoefficient_(float(1.0 - std::exp(-2.0 * std::numbers::pi * powerCutoff / sampleRate))) {
    fullEnvelope_.reserve(envelopeReserve);
    lowEnvelope_.reserve(envelopeReserve);
    highEnvelope_.reserve(envelopeReserve);
}

void BeatAnalyzer::filterPending() {
    float low = lowState_, high = highState_;
    auto power = power_;
    // Written as keep · state + c · input so that each state waits on one multiply-add only.
    const float c = powerCoefficient_, keep = 1.0f - powerCoefficient_;
    const auto smooth = [c, keep, &power](size_t band, float in) {
        for (auto& stage : power) {
            stage[band] = keep * stage[band] + c * in;
            in = stage[band];
        }
    };
    for (size_t i = 0; i < pendingCount_; ++i) {
        const float x = pending_[i];
        low += lowCoefficient_ * (x - low);
        high += highCoefficient_ * (x - high);
        const float above = x - high;
        smooth(0, x * x);
        smooth(1, low * low);
        smooth(2, above * above);
    }
    pendingCount_ = 0;
    // In digital silence the filter states sink into (and can stick at) subnormal values,
    // which are very slow on x86; states this small change no envelope value.
    lowState_ = std::abs(low) < 1e-30f ? 0.0f : low;
    highState_ = std::abs(high) < 1e-30f ? 0.0f : high;
    for (auto& stage : power) {
        for (float& p : stage) {
            if (p < 1e-30f)
                p = 0.0f;
        }
    }
    power_ = power;
}

void BeatAnalyzer::completeHop() {
    filterPending();
    fullEnvelope_.push_back(std::sqrt(power_.back()[0]));
    lowEnvelope_.push_back(std::sqrt(power_.back()[1]));
    highEnvelope_.push_back(std::sqrt(power_.back()[2]));
    count_ = 0;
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

    // Without its mean: a flux that never goes below 0 correlates with itself at every lag, which
    // left the preference curve to pick the tempo and gave material without a pulse one.
    double sum = 0.0;
    for (const float v : flux)
        sum += v;
    const float mean = float(sum / double(n));
    for (float& v : flux)
        v -= mean;
    const float energy = beatmath::dot(flux.data(), flux.data(), size_t(n));
    if (!(energy > 1e-6f))
        return std::nullopt;

    const std::int64_t minLag = std::int64_t(std::round(hpm / 200.0));
    const std::int64_t maxLag = std::int64_t(std::round(hpm / 60.0));
    const std::int64_t upper = std::min(4 * maxLag + 2, n / 2);
    if (minLag + 2 >= upper)
        return std::nullopt;

    // Per overlapping pair, so that long lags (slow tempos, the harmonics) are not shrunk.
    std::vector<float> ac(size_t(upper + 1), 0.0f);
    for (std::int64_t lag = minLag; lag <= upper; ++lag)
        ac[size_t(lag)] = beatmath::dot(flux.data(), flux.data() + lag, size_t(n - lag)) / energy * float(n)
                          / float(n - lag);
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
    // Best lag among the tenths of a hop from `from` to `to` (inclusive); the first wins ties.
    const auto scan = [&](std::int64_t from, std::int64_t to) {
        std::pair<double, float> best{double(from) / 10.0, -1.0f};
        for (std::int64_t tenths = from; tenths <= to; ++tenths) {
            const double lambda = double(tenths) / 10.0;
            const float s = score(lambda);
            if (s > best.second)
                best = {lambda, s};
        }
        return best;
    };

    auto [bestLag, bestScore] = scan(minLag * 10, maxLag * 10);
    // When every beat sounds alike, the lag and its double score alike too, and the preference
    // curve alone would choose (87 over 174).
    const double half = bestLag / 2.0;
    if (std::int64_t(half) >= minLag) {
        const auto [halfLag, halfScore] = scan(std::max(std::int64_t(std::ceil((half - 1.0) * 10.0)), minLag * 10),
                                               std::int64_t((half + 1.0) * 10.0));
        if (halfScore >= octaveTie * bestScore) {
            bestLag = halfLag;
            bestScore = halfScore;
        }
    }
    if (!(value(bestLag) > pulseGate))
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

    // The peak near the fourth (else the third, the second) multiple pins the lag down: a hop
    // of error there is a quarter of a hop at the beat.
    for (int k = 4; k >= 2; --k) {
        const double centre = double(k) * lag;
        const std::int64_t lo = std::max(std::int64_t(centre - 0.5 * k), minLag + 1);
        const std::int64_t hi = std::min(std::int64_t(centre + 0.5 * k) + 1, upper - 1);
        if (lo >= hi)
            continue;
        std::int64_t m = lo;
        for (std::int64_t i = lo + 1; i <= hi; ++i) {
            if (sm[size_t(i)] > sm[size_t(m)])
                m = i;
        }
        // No peak inside the window, or too weak a one to trust.
        if (m == lo || m == hi || !(sm[size_t(m)] > 0.5f * value(lag)))
            continue;
        const double y0 = sm[size_t(m - 1)], y1 = sm[size_t(m)], y2 = sm[size_t(m + 1)];
        const double d = y0 - 2.0 * y1 + y2;
        if (d < -1e-9)
            lag = (double(m) + std::clamp((y0 - y2) * 0.5 / d, -0.5, 0.5)) / double(k);
        break;
    }

    double tempo = hpm / lag;
    if (tempo < 70.0 && 0.3f * value(lag) <= value(lag / 2.0))
        tempo = hpm / (lag / 2.0);
    return tempo;
}

}  // namespace marovelle
