#pragma once

#include <cstddef>

namespace marovelle::beatmath {

// Single-precision dot product. Eight running sums let the compiler vectorise the loop
// without reassociation flags; the rounding differs from a plain loop only in the last bits.
inline float dot(const float* a, const float* b, std::size_t count) {
    float sums[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (std::size_t k = 0; k < 8; ++k)
            sums[k] += a[i + k] * b[i + k];
    }
    float total = ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
    for (; i < count; ++i)
        total += a[i] * b[i];
    return total;
}

}  // namespace marovelle::beatmath
