#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace marovelle {

// One deck's headphone (cue) and master frames, handed from the deck's render thread to the
// cue mixer's render thread. One writer, one reader; a full ring drops frames, never blocks.
class CueBus {
public:
    // What each deck render core creates.
    static constexpr std::int64_t kDefaultCapacity = 16384;

    explicit CueBus(std::int64_t capacity = kDefaultCapacity)
        : capacity(std::max<std::int64_t>(capacity, 1)),
          cueL(new float[static_cast<std::size_t>(this->capacity)]),
          cueR(new float[static_cast<std::size_t>(this->capacity)]),
          mainL(new float[static_cast<std::size_t>(this->capacity)]),
          mainR(new float[static_cast<std::size_t>(this->capacity)]) {}

    CueBus(const CueBus&) = delete;
    CueBus& operator=(const CueBus&) = delete;

    const std::int64_t capacity;
    const std::unique_ptr<float[]> cueL, cueR, mainL, mainR;
    std::atomic<std::int64_t> writeIndex{0};
    std::atomic<std::int64_t> readIndex{0};

    // Writer.
    bool isFull() const {
        return writeIndex.load(std::memory_order_relaxed) - readIndex.load(std::memory_order_acquire) >= capacity;
    }
    bool write(float cueLeft, float cueRight, float mainLeft, float mainRight) {
        const std::int64_t w = writeIndex.load(std::memory_order_relaxed);
        if (w - readIndex.load(std::memory_order_acquire) >= capacity)
            return false;
        const std::int64_t slot = w % capacity;
        cueL[slot] = cueLeft;
        cueR[slot] = cueRight;
        mainL[slot] = mainLeft;
        mainR[slot] = mainRight;
        writeIndex.store(w + 1, std::memory_order_release);
        return true;
    }

    // Reader.
    std::int64_t available() const {
        return writeIndex.load(std::memory_order_acquire) - readIndex.load(std::memory_order_relaxed);
    }
    // Takes up to `frames` frames into the four destinations (any may be null); returns how many.
    std::int64_t read(std::int64_t frames, float* cueLeft, float* cueRight, float* mainLeft, float* mainRight) {
        const std::int64_t r = readIndex.load(std::memory_order_relaxed);
        const std::int64_t count = std::clamp<std::int64_t>(frames, 0, writeIndex.load(std::memory_order_acquire) - r);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t slot = (r + i) % capacity;
            if (cueLeft)
                cueLeft[i] = cueL[slot];
            if (cueRight)
                cueRight[i] = cueR[slot];
            if (mainLeft)
                mainLeft[i] = mainL[slot];
            if (mainRight)
                mainRight[i] = mainR[slot];
        }
        readIndex.store(r + count, std::memory_order_release);
        return count;
    }

    // Main thread, while neither render touches the bus: drops what is unread and leaves
    // exactly min(capacity / 2, frames) frames of silence for the reader.
    void prime(std::int64_t frames) {
        const std::int64_t k = std::min(capacity / 2, std::max<std::int64_t>(frames, 0));
        const std::int64_t w = writeIndex.load();
        for (std::int64_t i = 0; i < k; ++i) {
            const std::int64_t slot = (w + i) % capacity;
            cueL[slot] = cueR[slot] = mainL[slot] = mainR[slot] = 0;
        }
        readIndex.store(w);
        writeIndex.store(w + k);
    }
};

} // namespace marovelle
