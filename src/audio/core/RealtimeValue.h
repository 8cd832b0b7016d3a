#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace marovelle {

// One Double that any thread stores and the render thread loads; the last store wins.
// Flags travel as 1.0 / 0.0 and count as on above 0.5.
class RealtimeValue {
public:
    explicit RealtimeValue(double initial = 0.0) : bits_(std::bit_cast<std::uint64_t>(initial)) {}

    RealtimeValue(const RealtimeValue&) = delete;
    RealtimeValue& operator=(const RealtimeValue&) = delete;

    double load() const { return std::bit_cast<double>(bits_.load()); }
    void store(double value) { bits_.store(std::bit_cast<std::uint64_t>(value), std::memory_order_release); }

private:
    std::atomic<std::uint64_t> bits_;
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};

} // namespace marovelle
