#pragma once

#include "audio/core/RealtimeQueue.h"
#include "audio/core/RealtimeValue.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace marovelle {

// Time-stamped stereo frames of one capture point, render thread → back-to-back monitor sender.
class B2BAudioCapture {
public:
    struct Frame {
        double time = 0;  // host time in seconds, plus `delay`
        float left = 0;
        float right = 0;
        double rate = 0;
        bool operator==(const Frame&) const = default;
    };

    static constexpr std::int64_t kCapacity = 16384;

    B2BAudioCapture() = default;
    B2BAudioCapture(const B2BAudioCapture&) = delete;
    B2BAudioCapture& operator=(const B2BAudioCapture&) = delete;

    std::atomic<bool> enabled{false};
    RealtimeValue delay{0};
    RealtimeQueue<Frame> frames{kCapacity};
    std::atomic<std::int64_t> dropped{0};  // blocks cut short by a full queue

    // Consumer thread. The oldest frame stamped at or after `time`; older frames are dropped on
    // the way. Gives up after one queue's worth of pops so a busy producer cannot hold it.
    std::optional<Frame> next(double time) {
        for (std::int64_t i = 0; i < kCapacity; ++i) {
            const std::optional<Frame> frame = frames.pop();
            if (!frame)
                return std::nullopt;
            if (frame->time >= time)
                return frame;
        }
        return std::nullopt;
    }
};

} // namespace marovelle
