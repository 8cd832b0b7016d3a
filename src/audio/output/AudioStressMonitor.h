#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/audio/AudioHardware.h"

namespace marovelle {

// Counts the output device's dropouts (xruns) for the performance governor. The device
// layer reports them on a utility thread; the governor reads on the main thread.
class AudioStressMonitor {
public:
    struct Counts {
        int total = 0;   // since the owner's last reset
        int unread = 0;  // not yet taken by the owner
        bool operator==(const Counts&) const = default;
    };

    explicit AudioStressMonitor(AudioHardware& hardware);
    ~AudioStressMonitor();
    AudioStressMonitor(const AudioStressMonitor&) = delete;
    AudioStressMonitor& operator=(const AudioStressMonitor&) = delete;

    // Counts `device`, or the default output when none is given; replaces the previous listener.
    void watch(std::optional<std::uint32_t> device);
    void stop();

    // The device counted now; 0 when idle.
    std::uint32_t device() const { return device_; }

    // Reads or changes the counters under their lock.
    template <typename F>
    auto withCounts(F&& f) {
        std::lock_guard lock(box_->mutex);
        return std::forward<F>(f)(box_->counts);
    }
    Counts counts() {
        return withCounts([](Counts& c) { return c; });
    }

private:
    struct Box {
        std::mutex mutex;
        Counts counts;
    };

    AudioHardware& hardware_;
    // Shared with the listener, which may still be running while the monitor goes away.
    std::shared_ptr<Box> box_ = std::make_shared<Box>();
    std::uint32_t device_ = 0;
    std::optional<AudioHardware::ListenerToken> block_;
};

}  // namespace marovelle
