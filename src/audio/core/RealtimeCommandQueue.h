#pragma once

#include "audio/core/RealtimeQueue.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace marovelle {

// Commands from the main thread to one render thread, numbered by serial, together with the
// lifetime of the memory the render reads through them (decoded audio, stems).
//
// The rule both decks and the preview voice rely on:
// - a command the full queue refused consumes no serial and changes no hand-over;
// - memory a slot held is retired only when a command that replaced it was accepted, under that
//   command's serial, and freed only once the render reports that serial as applied.
// Otherwise a refused unload would retire audio under a serial that a later command reaches,
// and the render would go on reading freed memory.
template <typename Command, std::size_t Slots = 1>
    requires requires(Command command) { command.serial = std::uint64_t{}; }
class RealtimeCommandQueue {
public:
    using Memory = std::shared_ptr<const void>;

    explicit RealtimeCommandQueue(std::int64_t capacity) : commands_(capacity) {}

    RealtimeCommandQueue(const RealtimeCommandQueue&) = delete;
    RealtimeCommandQueue& operator=(const RealtimeCommandQueue&) = delete;

    // Main thread. Numbers the command and pushes it; nothing when the queue is full.
    std::optional<std::uint64_t> send(Command command) {
        const std::uint64_t next = serial_ + 1;
        command.serial = next;
        if (!commands_.push(std::move(command)))
            return std::nullopt;
        serial_ = next;
        return next;
    }

    // Main thread. Sends a command that makes the render read `memory` through slot `Slot` from now
    // on (none: the slot goes empty). Only when accepted is the slot's previous memory retired;
    // when refused, the render goes on reading it, so it stays held and the caller may send again.
    template <std::size_t Slot = 0>
    std::optional<std::uint64_t> sendHandover(Command command, Memory memory) {
        static_assert(Slot < Slots);
        const auto sent = send(std::move(command));
        if (!sent)
            return std::nullopt;
        Memory previous = std::exchange(handedOver_[Slot], std::move(memory));
        if (previous)
            retired_.push_back({std::move(previous), *sent});
        return sent;
    }

    // Main thread. Frees retired memory whose replacing command the render has applied;
    // `appliedSerial` is the serial the render published.
    void reap(std::uint64_t appliedSerial) {
        const std::uint64_t applied = std::min(appliedSerial, serial_);
        std::erase_if(retired_, [applied](const Retired& entry) { return entry.serial <= applied; });
    }

    std::uint64_t lastSerial() const { return serial_; }
    std::size_t retiredCount() const { return retired_.size(); }
    // What the render may be reading through a slot once every accepted command is applied.
    template <std::size_t Slot = 0>
    const Memory& current() const {
        static_assert(Slot < Slots);
        return handedOver_[Slot];
    }

    // Render thread.
    std::optional<Command> pop() { return commands_.pop(); }
    std::optional<Command> peek() const { return commands_.peek(); }

private:
    struct Retired {
        Memory memory;
        std::uint64_t serial = 0;
    };

    RealtimeQueue<Command> commands_;
    // Main thread only.
    std::uint64_t serial_ = 0;
    std::array<Memory, Slots> handedOver_{};
    std::vector<Retired> retired_;
};

} // namespace marovelle
