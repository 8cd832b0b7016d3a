#include "platform/work/ManualClock.h"

#include <algorithm>

namespace marovelle {

Clock::Handle ManualClock::after(int ms, std::function<void()> task) {
    m_tasks[++m_next] = {m_now + std::max(0, ms), 0, std::move(task)};
    return m_next;
}

Clock::Handle ManualClock::every(int ms, std::function<void()> task) {
    // A zero interval would never let time move on.
    const int interval = std::max(1, ms);
    m_tasks[++m_next] = {m_now + interval, interval, std::move(task)};
    return m_next;
}

void ManualClock::cancel(Handle handle) {
    m_tasks.erase(handle);
}

std::optional<qint64> ManualClock::nextDue() const {
    std::optional<qint64> due;
    for (const auto& [handle, task] : m_tasks)
        if (!due || task.due < *due)
            due = task.due;
    return due;
}

void ManualClock::advance(qint64 ms) {
    const qint64 end = m_now + std::max<qint64>(0, ms);
    for (;;) {
        // Earliest due first; among equals the one scheduled first.
        auto next = m_tasks.end();
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
            if (it->second.due <= end && (next == m_tasks.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_tasks.end())
            break;
        m_now = next->second.due;
        // A copy: the task may cancel itself or schedule others.
        std::function<void()> run = next->second.run;
        if (next->second.interval > 0)
            next->second.due += next->second.interval;
        else
            m_tasks.erase(next);
        run();
    }
    m_now = end;
}

}  // namespace marovelle
