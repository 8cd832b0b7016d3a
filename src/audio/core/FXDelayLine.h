#pragma once

#include <algorithm>
#include <vector>

namespace marovelle {

// Fractional delay line of the deck's echo and room. A reset empties it without clearing the
// array: reads deeper than what was written since then return silence, never stale audio.
struct FXDelayLine {
    std::vector<float> samples;
    int cursor = 0;  // next write
    int valid = 0;   // written since the last reset, at most the length

    explicit FXDelayLine(int length) : samples(static_cast<std::size_t>(std::max(length, 4))) {}

    int length() const { return static_cast<int>(samples.size()); }

    // Delay 1 is the sample written last.
    float read(double delay) const {
        const int n = length();
        delay = std::max(std::min(delay, n - 2.0), 1.0);
        const int i = static_cast<int>(delay);
        const float f = static_cast<float>(delay - i);
        if (i > valid)
            return 0;
        int k = cursor - i;
        if (k < 0)
            k += n;
        const float s0 = samples[static_cast<std::size_t>(k)];
        if (i < valid) {
            const float s1 = samples[static_cast<std::size_t>(k == 0 ? n - 1 : k - 1)];
            return s0 + (s1 - s0) * f;
        }
        return (1 - f) * s0;
    }

    void write(float x) {
        samples[static_cast<std::size_t>(cursor)] = x;
        cursor = cursor + 1 == length() ? 0 : cursor + 1;
        valid = std::min(valid + 1, length());
    }

    void reset() { cursor = valid = 0; }
};

} // namespace marovelle
