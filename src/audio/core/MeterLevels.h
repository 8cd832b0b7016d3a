#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

namespace marovelle {

// Left and right meter levels of a block of `frames` frames, one buffer per channel (`right`
// may be null for one channel): per channel the root mean square of every other sample times
// 2.2, at most 1. Any thread; no locks.
inline std::pair<float, float> bufferMeterLevels(const float* left, const float* right, int frames) {
    if (!left || frames < 1)
        return {0.0f, 0.0f};
    const auto level = [frames](const float* samples) {
        double sum = 0;
        for (int i = 0; i < frames; i += 2)
            sum += double(samples[i]) * samples[i];
        const int count = (frames + 1) / 2;
        const double rms = std::sqrt(sum / count) * 2.2;
        return float(std::isfinite(rms) ? std::min(rms, 1.0) : 0.0);
    };
    const float l = level(left);
    return {l, right ? level(right) : l};
}

} // namespace marovelle
