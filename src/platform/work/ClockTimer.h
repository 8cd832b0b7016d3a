#pragma once

#include <functional>

#include "platform/work/Clock.h"

namespace marovelle {

// One task on a clock that can be started again, as a QTimer would be: a start replaces
// the pending run, and stop or destruction cancels it.
class ClockTimer {
public:
    ClockTimer(Clock& clock, std::function<void()> task);
    ~ClockTimer();
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;

    // Once, `ms` from now.
    void start(int ms);
    // Every `ms` from now on.
    void startEvery(int ms);
    void stop();
    bool isActive() const { return m_handle != 0; }
    // The interval of the last start; 0 before the first.
    int interval() const { return m_interval; }

private:
    Clock& m_clock;
    std::function<void()> m_task;
    Clock::Handle m_handle = 0;
    int m_interval = 0;
};

}  // namespace marovelle
