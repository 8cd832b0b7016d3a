#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace marovelle {

// Time as stores and views see it: the present moment, one-shot tasks and repeating
// ticks, all on the thread that owns the clock (the main thread). The application owns
// the system clock and hands it down; tests drive a ManualClock instead.
class Clock {
public:
    using Handle = quint64;  // 0: no task

    virtual ~Clock() = default;

    // Milliseconds on a monotonic scale.
    virtual qint64 now() const = 0;
    // Runs `task` once after `ms`; the handle cancels it.
    virtual Handle after(int ms, std::function<void()> task) = 0;
    // Runs `task` every `ms` until cancelled.
    virtual Handle every(int ms, std::function<void()> task) = 0;
    // Unknown or finished handles are ignored.
    virtual void cancel(Handle handle) = 0;

    // The event loop's own timers.
    static std::unique_ptr<Clock> system();
};

}  // namespace marovelle
