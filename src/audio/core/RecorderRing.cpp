#include "audio/core/RecorderRing.h"

#include <algorithm>

namespace marovelle {

RecorderRing::RecorderRing() : ring_(new float[std::size_t(kCapacity) * 2]()) {}

void RecorderRing::begin() {
    captured_.store(0, std::memory_order_relaxed);
    dropped_.store(0, std::memory_order_relaxed);
    writeIndex_.store(0, std::memory_order_relaxed);
    readIndex_.store(0, std::memory_order_relaxed);
    // The producer sees the reset indices before it captures.
    active_.store(true, std::memory_order_release);
}

void RecorderRing::capture(const float* left, const float* right, int frames) {
    if (!active_.load(std::memory_order_acquire) || !left || frames <= 0)
        return;
    const std::int64_t w = writeIndex_.load(std::memory_order_relaxed);
    const std::int64_t r = readIndex_.load(std::memory_order_acquire);
    const std::int64_t free = kCapacity - (w - r);
    const std::int64_t count = free < 0 ? 0 : std::min<std::int64_t>(free, frames);
    if (count < frames)
        dropped_.fetch_add(frames - count, std::memory_order_relaxed);
    const float* rightSide = right ? right : left;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::size_t slot = std::size_t((w + i) % kCapacity) * 2;
        ring_[slot] = left[i];
        ring_[slot + 1] = rightSide[i];
    }
    writeIndex_.store(w + count, std::memory_order_release);
    captured_.fetch_add(count, std::memory_order_relaxed);
}

int RecorderRing::take(float* interleaved, int maxFrames) {
    const std::int64_t r = readIndex_.load(std::memory_order_relaxed);
    const std::int64_t w = writeIndex_.load(std::memory_order_acquire);
    const auto n = int(std::min<std::int64_t>(w - r, std::max(maxFrames, 0)));
    for (int i = 0; i < n; ++i) {
        const std::size_t slot = std::size_t((r + i) % kCapacity) * 2;
        interleaved[2 * i] = ring_[slot];
        interleaved[2 * i + 1] = ring_[slot + 1];
    }
    if (n > 0)
        readIndex_.store(r + n, std::memory_order_release);
    return std::max(n, 0);
}

} // namespace marovelle
