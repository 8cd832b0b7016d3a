#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

namespace marovelle {

// One value published by a single writer and read whole by any number of readers.
// The value is kept as relaxed atomic words, so a reader racing a write copies without a
// data race and the sequence check discards what it copied.
template <typename T>
class SequenceLocked {
    static_assert(std::is_trivially_copyable_v<T>, "published values are copied word by word");

public:
    explicit SequenceLocked(const T& initial = T{}) { store(initial); }

    SequenceLocked(const SequenceLocked&) = delete;
    SequenceLocked& operator=(const SequenceLocked&) = delete;

    // Writer thread only. Never waits.
    void write(const T& value) {
        sequence_.fetch_add(1, std::memory_order_acq_rel);  // odd: write in progress
        std::atomic_thread_fence(std::memory_order_release);
        store(value);
        sequence_.fetch_add(1, std::memory_order_acq_rel);  // even: stable
    }

    // Any thread but the render thread: yields while a write is in progress.
    T read() const {
        for (;;) {
            const std::uint64_t s1 = sequence_.load();
            if (s1 & 1u) {
                std::this_thread::yield();
                continue;
            }
            std::array<std::uint64_t, kWords> copy;
            for (std::size_t i = 0; i < kWords; ++i)
                copy[i] = words_[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence_.load() != s1)
                continue;
            std::array<unsigned char, sizeof(T)> bytes;
            std::memcpy(bytes.data(), copy.data(), sizeof(T));
            return std::bit_cast<T>(bytes);
        }
    }

private:
    static constexpr std::size_t kWords = (sizeof(T) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);

    void store(const T& value) {
        std::array<std::uint64_t, kWords> copy{};
        std::memcpy(copy.data(), static_cast<const void*>(&value), sizeof(T));
        for (std::size_t i = 0; i < kWords; ++i)
            words_[i].store(copy[i], std::memory_order_relaxed);
    }

    std::atomic<std::uint64_t> sequence_{0};
    std::array<std::atomic<std::uint64_t>, kWords> words_{};
};

} // namespace marovelle
