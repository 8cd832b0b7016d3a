#include "library/analysis/ProcessingPlan.h"

#include "library/analysis/AudioMeasurement.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

namespace {

struct Trims {
    double start = 0;
    std::optional<double> end;
    double tail = 0;
};

// Any cut must leave at least this much audio between the two cut points.
constexpr double minimumRemaining = 0.5;

Trims trimsFor(const AudioMeasurement& m, const ProcessingOptions& options) {
    const double d = m.duration;
    if (!options.trimSilence || !(d > 1.0) || m.silences.isEmpty())
        return {};

    Trims trims;
    const AudioMeasurement::Silence& first = m.silences.front();
    if (first.start <= 0.15) {
        const double candidate = std::max(0.0, first.end.value_or(d) - 0.03);
        if (candidate >= 0.05)
            trims.start = candidate;
    }

    // A leading cut alone may not swallow the whole file either: a track that is
    // quiet throughout (one silence from 0 to the end) would shrink to a few
    // milliseconds. Such a file stays as it is.
    const auto leadingOnly = [&] {
        if (d - trims.start <= minimumRemaining)
            return Trims{};
        return Trims{trims.start, std::nullopt, 0};
    };

    const AudioMeasurement::Silence& last = m.silences.back();
    const bool lastCounts = last.start > trims.start + 1.0 && (!last.end || *last.end >= d - 0.25);
    if (!lastCounts)
        return leadingOnly();

    const double end = std::min(last.start + 0.1, d);
    const double tail = d - end;
    if (tail < 0.05)
        return leadingOnly();
    if (end <= trims.start + minimumRemaining)
        return {};
    trims.end = end;
    trims.tail = tail;
    return trims;
}

}  // namespace

std::pair<ProcessingPlan, AudioAnalysis> makeProcessingPlan(const AudioMeasurement& measurement,
                                                            const ProcessingOptions& options) {
    const Trims trims = trimsFor(measurement, options);

    double gain = 0;
    bool limiter = false;
    bool limited = false;
    if (options.normalizeLoudness && measurement.loudness && std::isfinite(*measurement.loudness)) {
        gain = options.targetLoudness - *measurement.loudness;
        if (measurement.truePeak && std::isfinite(*measurement.truePeak)) {
            const double headroom = options.truePeakCeiling - *measurement.truePeak;
            if (headroom < gain) {
                if (options.useLimiter) {
                    limiter = true;
                } else {
                    gain = headroom;
                    limited = true;
                }
            }
        }
        gain = std::round(gain * 10.0) / 10.0;
    }

    ProcessingPlan plan{trims.start, trims.end, gain, limiter};
    AudioAnalysis analysis;
    analysis.loudness = measurement.loudness;
    analysis.truePeak = measurement.truePeak;
    analysis.gain = gain;
    analysis.limited = limited;
    analysis.limiterUsed = limiter;
    analysis.trimmedStart = trims.start;
    analysis.trimmedEnd = trims.tail;
    return {plan, analysis};
}

}  // namespace marovelle
