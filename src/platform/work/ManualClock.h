#pragma once

#include <map>
#include <optional>

#include "platform/work/Clock.h"

namespace marovelle {

// Time that moves only when told to: `advance` runs every task that falls due on the way,
// in order of due time, with `now()` set to each task's moment while it runs. Tasks that
// a running task schedules within the window run in the same advance.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 start = 0) : m_now(start) {}

    qint64 now() const override { return m_now; }
    Handle after(int ms, std::function<void()> task) override;
    Handle every(int ms, std::function<void()> task) override;
    void cancel(Handle handle) override;

    void advance(qint64 ms);
    // The moment the next task falls due, if any is scheduled.
    std::optional<qint64> nextDue() const;
    qsizetype scheduled() const { return qsizetype(m_tasks.size()); }

private:
    struct Task {
        qint64 due;
        int interval;  // 0: once
        std::function<void()> run;
    };

    std::map<Handle, Task> m_tasks;
    qint64 m_now;
    Handle m_next = 0;
};

}  // namespace marovelle
