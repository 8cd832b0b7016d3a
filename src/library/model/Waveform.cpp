#include "library/model/Waveform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace marovelle {

Waveform Waveform::fromRawPoints(std::vector<float> amplitude, std::vector<float> low, std::vector<float> mid,
                                 std::vector<float> high) {
    const size_t count = std::min({amplitude.size(), low.size(), mid.size(), high.size()});
    amplitude.resize(count);
    low.resize(count);
    mid.resize(count);
    high.resize(count);
    if (count > 0) {
        // The 98.5th percentile rather than the peak, so a few clicks don't flatten the rest.
        std::vector<float> sorted = amplitude;
        std::sort(sorted.begin(), sorted.end());
        float reference = sorted[size_t(double(count - 1) * 0.985)];
        if (reference <= 0.0001f)
            reference = 0.0001f;
        for (float& a : amplitude)
            a = std::pow(std::min(a / reference, 1.0f), 0.75f);
    }
    for (size_t i = 0; i < count; ++i) {
        // Weighted so that mids and highs, which carry less energy, still show.
        const float l = low[i], m = 1.8f * mid[i], h = 3.0f * high[i];
        const float s = l + m + h;
        if (s > 0.00001f) {
            low[i] = l / s;
            mid[i] = m / s;
            high[i] = h / s;
        } else {
            low[i] = mid[i] = high[i] = 1.0f / 3.0f;
        }
    }
    return Waveform{.id = QUuid::createUuid(),
                    .amplitude = std::move(amplitude),
                    .low = std::move(low),
                    .mid = std::move(mid),
                    .high = std::move(high),
                    .loudness = std::nullopt};
}

Waveform Waveform::reduced(int points) const {
    // Curves of unequal length (a peer's waveform, say) are read only as far as all reach.
    const size_t count = std::min({amplitude.size(), low.size(), mid.size(), high.size()});
    if (points < 1 || size_t(points) >= count) {
        Waveform copy = *this;
        copy.loudness = amplitude;
        return copy;
    }
    const size_t n = size_t(points);
    Waveform result{.id = QUuid::createUuid(), .amplitude = {}, .low = {}, .mid = {}, .high = {},
                    .loudness = std::vector<float>()};
    result.amplitude.reserve(n);
    result.low.reserve(n);
    result.mid.reserve(n);
    result.high.reserve(n);
    result.loudness->reserve(n);
    for (size_t j = 0; j < n; ++j) {
        const size_t start = size_t(uint64_t(j) * count / n);
        const size_t end = std::max(start + 1, std::min(count, size_t(uint64_t(j + 1) * count / n)));
        float peak = 0;
        double squares = 0, sumLow = 0, sumMid = 0, sumHigh = 0;
        for (size_t i = start; i < end; ++i) {
            peak = std::max(peak, amplitude[i]);
            squares += double(amplitude[i]) * amplitude[i];
            sumLow += low[i];
            sumMid += mid[i];
            sumHigh += high[i];
        }
        const double length = double(end - start);
        result.amplitude.push_back(peak);
        result.low.push_back(float(sumLow / length));
        result.mid.push_back(float(sumMid / length));
        result.high.push_back(float(sumHigh / length));
        result.loudness->push_back(float(std::sqrt(squares / length)));
    }
    return result;
}

}  // namespace marovelle
