#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace marovelle {

// Peak-hold level: the render thread raises it, a reader takes the highest level since its last take.
class RealtimePeak {
public:
    RealtimePeak() = default;
    RealtimePeak(const RealtimePeak&) = delete;
    RealtimePeak& operator=(const RealtimePeak&) = delete;

    void raise(float level) {
        std::uint32_t current = bits_.load();
        // A NaN level compares false and leaves the cell alone.
        while (level > std::bit_cast<float>(current)) {
            if (bits_.compare_exchange_weak(current, std::bit_cast<std::uint32_t>(level),
                                           std::memory_order_acq_rel))
                return;
        }
    }

    float take() { return std::bit_cast<float>(bits_.exchange(0, std::memory_order_acq_rel)); }

private:
    std::atomic<std::uint32_t> bits_{0};
};

} // namespace marovelle
