#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace marovelle {

// What the tooltip controller needs of time: the present moment, one-shot tasks and a
// repeating tick, all on the main thread. Tests drive a clock of their own.
class TooltipClock {
public:
    using Handle = quint64;  // 0: no task

    virtual ~TooltipClock() = default;

    // Milliseconds on a monotonic scale.
    virtual qint64 now() const = 0;
    // Runs `task` once after `ms`; the handle cancels it.
    virtual Handle after(int ms, std::function<void()> task) = 0;
    // Runs `task` every `ms` until cancelled.
    virtual Handle every(int ms, std::function<void()> task) = 0;
    // Unknown or finished handles are ignored.
    virtual void cancel(Handle handle) = 0;

    // The event loop's own timers.
    static std::unique_ptr<TooltipClock> system();
};

}  // namespace marovelle
