#include "audio/deck/StructureMarker.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

std::vector<StructureMarker> detectStructureMarkers(const Waveform& waveform, double duration,
                                                    std::optional<double> beatLength, double gridOffset) {
    const std::vector<float>& amplitude = waveform.amplitude;
    const auto n = static_cast<std::ptrdiff_t>(amplitude.size());
    if (n < 41 || !(duration > 40))
        return {};
    const auto block = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(4.0 / (duration / double(n))), 1);
    if (block > n)
        return {};
    std::vector<double> energy;
    for (std::ptrdiff_t k = 0; (k + 1) * block <= n; ++k) {
        double sum = 0;
        for (std::ptrdiff_t i = k * block; i < (k + 1) * block; ++i)
            sum += amplitude[static_cast<std::size_t>(i)];
        energy.push_back(sum / double(block));
    }
    if (energy.size() < 9)
        return {};
    std::vector<double> sorted = energy;
    std::sort(sorted.begin(), sorted.end());
    const double reference = sorted[static_cast<std::size_t>(double(sorted.size() - 1) * 0.9)];
    if (!(reference > 0.05))
        return {};

    const double snapLength = beatLength && std::isfinite(*beatLength) && *beatLength > 0 ? 4 * *beatLength : 2.0;
    const auto snap = [&](double t) {
        const double snapped = gridOffset + snapLength * std::round((t - gridOffset) / snapLength);
        return std::max(std::min(snapped, duration), 0.0);
    };
    const double loud = 0.8 * reference, quiet = 0.55 * reference, wasLoud = 0.85 * reference;
    double lastDrop = -100, lastBreakdown = -100;
    std::vector<StructureMarker> markers;
    for (std::size_t i = 2; i < energy.size(); ++i) {
        const double t = 4.0 * double(i);
        const double e = energy[i];
        if (e >= loud) {
            const double m = *std::min_element(energy.begin() + static_cast<std::ptrdiff_t>(i >= 4 ? i - 4 : 0),
                                               energy.begin() + static_cast<std::ptrdiff_t>(i));
            if (m <= 0.62 * e && t - lastDrop >= 24) {
                markers.push_back({StructureMarker::Kind::drop, snap(t), true});
                lastDrop = t;
                continue;
            }
        }
        if (e <= quiet) {
            const double previous = std::max(energy[i - 2], energy[i - 1]);
            if (previous >= wasLoud && t - lastBreakdown >= 16 && t - lastDrop >= 8) {
                markers.push_back({StructureMarker::Kind::breakdown, snap(t), true});
                lastBreakdown = t;
            }
        }
    }
    if (markers.size() > 12)
        markers.resize(12);
    return markers;
}

double findFirstKick(const Waveform& waveform, double duration, double beatLength, double gridOffset) {
    const std::vector<float>& amplitude = waveform.amplitude;
    const auto n = static_cast<std::ptrdiff_t>(amplitude.size());
    if (n < 11 || !(duration > 0) || !std::isfinite(beatLength) || !(beatLength > 0))
        return gridOffset;
    const float peak = *std::max_element(amplitude.begin(), amplitude.end());
    if (!(peak > 0.05f))
        return gridOffset;
    const auto window = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(beatLength / (duration / double(n))), 2);
    if (window > n)
        return gridOffset;
    const std::ptrdiff_t hop = std::max<std::ptrdiff_t>(window / 2, 1);
    const auto low = [&](std::size_t i) { return i < waveform.low.size() ? waveform.low[i] : 0.0f; };
    for (std::ptrdiff_t start = 0; start + window <= n; start += hop) {
        float sum = 0, bass = 0;
        for (std::ptrdiff_t i = start; i < start + window; ++i) {
            const auto at = static_cast<std::size_t>(i);
            sum += amplitude[at];
            bass += amplitude[at] * low(at);
        }
        const float mean = sum / float(window);
        const float bassMean = bass / float(window);
        if (mean >= 0.28f * peak && bassMean >= 0.3f * mean) {
            const double t = double(start) * duration / double(n);
            const double bar = 4 * beatLength;
            double q = gridOffset + bar * std::round((t - gridOffset) / bar);
            if (q < t - beatLength)
                q += bar;
            q = std::min(q, duration);
            return q >= gridOffset ? q : gridOffset;
        }
    }
    return gridOffset;
}

}  // namespace marovelle
