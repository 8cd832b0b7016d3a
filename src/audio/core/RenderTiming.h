#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace marovelle {

// Render statistics shared between the audio render threads and performance monitoring.
// Render threads only raise or store; the monitor reads and resets. Doubles travel as bit patterns.
struct RenderTiming {
    std::atomic<std::uint64_t> worstBits{0};   // seconds
    std::atomic<std::uint64_t> watchBits{0};   // seconds
    std::atomic<std::uint64_t> budgetBits{0};  // seconds, last render's budget
    std::atomic<std::int64_t> strainCount{0};  // renders that took more than half their budget
    std::atomic<std::int64_t> economyBits{0};  // highest economy level a deck went to

    static void raise(std::atomic<std::uint64_t>& cell, double seconds) {
        std::uint64_t current = cell.load(std::memory_order_relaxed);
        while (seconds > std::bit_cast<double>(current)) {
            if (cell.compare_exchange_weak(current, std::bit_cast<std::uint64_t>(seconds), std::memory_order_acq_rel))
                return;
        }
    }
    static void raise(std::atomic<std::int64_t>& cell, std::int64_t value) {
        std::int64_t current = cell.load(std::memory_order_relaxed);
        while (value > current) {
            if (cell.compare_exchange_weak(current, value, std::memory_order_acq_rel))
                return;
        }
    }
    static double seconds(const std::atomic<std::uint64_t>& cell) {
        return std::bit_cast<double>(cell.load(std::memory_order_acquire));
    }
};

} // namespace marovelle
