#pragma once

#include <chrono>
#include <cstdint>

namespace marovelle {

// Host time of the render threads: the monotonic clock in nanoseconds, so it matches what
// device callbacks stamp their buffers with and never jumps with the wall clock.
inline std::uint64_t hostTimeNow() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

inline constexpr double kHostTickSeconds = 1e-9;

inline double secondsForHostTime(std::uint64_t hostTime) { return static_cast<double>(hostTime) * kHostTickSeconds; }

} // namespace marovelle
