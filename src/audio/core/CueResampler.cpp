#include "audio/core/CueResampler.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

CueResampler::CueResampler(double ratio)
    : ratio_(ratio),
      capacity_(static_cast<std::int64_t>(std::ceil(ratio * kBlockFrames)) + 8),
      inputL_(new float[static_cast<std::size_t>(capacity_)]()),
      inputR_(new float[static_cast<std::size_t>(capacity_)]()) {}

void CueResampler::fill(std::span<CueBus* const> buses, float c, float s, float* left, float* right, int n) {
    float* inL = inputL_.get();
    float* inR = inputR_.get();
    int done = 0;
    while (done < n) {
        const int b = std::min(kBlockFrames, n - done);
        const double need = position_ + ratio_ * b;
        const std::int64_t nIn = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(need)) - 1, 0,
                                                          capacity_ - 4);
        std::fill(inL + 4, inL + 4 + nIn, 0.0f);
        std::fill(inR + 4, inR + 4 + nIn, 0.0f);
        for (CueBus* bus : buses) {
            const std::int64_t read = bus->readIndex.load(std::memory_order_relaxed);
            const std::int64_t take = std::min(bus->writeIndex.load(std::memory_order_acquire) - read, nIn);
            for (std::int64_t k = 0; k < take; ++k) {
                const std::int64_t slot = (read + k) % bus->capacity;
                inL[4 + k] += c * bus->cueL[slot] + s * bus->mainL[slot];
                inR[4 + k] += c * bus->cueR[slot] + s * bus->mainR[slot];
            }
            if (take > 0)
                bus->readIndex.store(read + take, std::memory_order_release);
        }
        double p = position_;
        for (int j = 0; j < b; ++j) {
            const auto i = static_cast<std::int64_t>(p);
            const auto t = static_cast<float>(p - static_cast<double>(i));
            // i - 1 >= 0 and i + 2 < 4 + nIn hold because need - nIn stays in [1, 2) + ratio.
            const std::int64_t i0 = std::clamp<std::int64_t>(i - 1, 0, capacity_ - 4);
            left[done + j] += catmullRom(inL[i0], inL[i0 + 1], inL[i0 + 2], inL[i0 + 3], t);
            right[done + j] += catmullRom(inR[i0], inR[i0 + 1], inR[i0 + 2], inR[i0 + 3], t);
            p += ratio_;
        }
        for (int h = 0; h < 4; ++h) {
            inL[h] = inL[nIn + h];
            inR[h] = inR[nIn + h];
        }
        position_ = need - static_cast<double>(nIn);
        done += b;
    }
}

} // namespace marovelle
