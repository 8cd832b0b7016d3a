#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace marovelle {

// The set recorder's sample ring: the render thread copies the limited master in, the
// recorder's own thread takes it out in chunks. One producer, one consumer; the producer never
// locks, allocates or waits, and drops (and counts) what does not fit.
class RecorderRing {
public:
    static constexpr std::int64_t kCapacity = 0x40000;  // stereo frames, about 5.5 s at 48 kHz

    RecorderRing();
    RecorderRing(const RecorderRing&) = delete;
    RecorderRing& operator=(const RecorderRing&) = delete;

    // Main thread while the producer is idle: counters and indices to 0, then capturing on.
    void begin();
    // Main thread: the producer stops taking frames.
    void end() { active_.store(false, std::memory_order_release); }
    bool isActive() const { return active_.load(std::memory_order_acquire); }

    // Render thread. `right` may be null for one channel (it then fills both sides).
    void capture(const float* left, const float* right, int frames);

    // Consumer: up to `maxFrames` interleaved stereo frames; the count taken.
    int take(float* interleaved, int maxFrames);

    std::int64_t captured() const { return captured_.load(std::memory_order_relaxed); }
    std::int64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    std::int64_t waiting() const {
        return writeIndex_.load(std::memory_order_acquire) - readIndex_.load(std::memory_order_acquire);
    }

private:
    std::unique_ptr<float[]> ring_;
    std::atomic<std::int64_t> writeIndex_{0}, readIndex_{0};
    std::atomic<std::int64_t> captured_{0}, dropped_{0};
    std::atomic<bool> active_{false};
};

} // namespace marovelle
