#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

namespace marovelle {

// Fixed-capacity ring for exactly one producer thread and one consumer thread.
// All memory is taken at construction; push, pop and peek never allocate, lock or wait.
// The counters only grow, so all `capacity` slots are usable.
template <typename T>
class RealtimeQueue {
public:
    // A capacity that is not a power of two is raised to the next one.
    explicit RealtimeQueue(std::int64_t requestedCapacity)
        : capacity_(static_cast<std::int64_t>(
              std::bit_ceil(static_cast<std::uint64_t>(requestedCapacity < 1 ? 1 : requestedCapacity)))),
          mask_(capacity_ - 1),
          storage_(static_cast<T*>(::operator new(sizeof(T) * static_cast<std::size_t>(capacity_),
                                                 std::align_val_t{alignof(T)}))) {}

    RealtimeQueue(const RealtimeQueue&) = delete;
    RealtimeQueue& operator=(const RealtimeQueue&) = delete;

    ~RealtimeQueue() {
        while (pop()) {
        }
        ::operator delete(storage_, std::align_val_t{alignof(T)});
    }

    // Producer only. False when full; the queue keeps its contents.
    bool push(const T& element) { return emplace(element); }
    bool push(T&& element) { return emplace(std::move(element)); }

    // Consumer only: removes and returns the oldest element.
    std::optional<T> pop() {
        const std::int64_t r = readIndex_.load();
        const std::int64_t w = writeIndex_.load();
        if (r == w)
            return std::nullopt;
        T* slot = storage_ + (r & mask_);
        std::optional<T> element(std::move(*slot));
        slot->~T();
        // The slot goes back to the producer only after it has been emptied.
        readIndex_.store(r + 1, std::memory_order_release);
        return element;
    }

    // Consumer only: a copy of the oldest element, left in the queue.
    std::optional<T> peek() const {
        const std::int64_t r = readIndex_.load();
        const std::int64_t w = writeIndex_.load();
        if (r == w)
            return std::nullopt;
        return std::optional<T>(storage_[r & mask_]);
    }

    std::int64_t capacity() const { return capacity_; }

    // Approximate from any thread other than the two ends; exact on either end.
    std::int64_t count() const { return writeIndex_.load() - readIndex_.load(); }

private:
    template <typename U>
    bool emplace(U&& element) {
        const std::int64_t w = writeIndex_.load();
        const std::int64_t r = readIndex_.load();
        if (w - r >= capacity_)
            return false;
        ::new (static_cast<void*>(storage_ + (w & mask_))) T(std::forward<U>(element));
        // The consumer that sees the new counter also sees the element.
        writeIndex_.store(w + 1, std::memory_order_release);
        return true;
    }

    const std::int64_t capacity_;
    const std::int64_t mask_;
    T* const storage_;
    // Separate cache lines: each end writes only its own counter.
    alignas(64) std::atomic<std::int64_t> readIndex_{0};
    alignas(64) std::atomic<std::int64_t> writeIndex_{0};
};

} // namespace marovelle
