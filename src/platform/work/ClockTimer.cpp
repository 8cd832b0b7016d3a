#include "platform/work/ClockTimer.h"

namespace marovelle {

ClockTimer::ClockTimer(Clock& clock, std::function<void()> task) : m_clock(clock), m_task(std::move(task)) {}

ClockTimer::~ClockTimer() {
    stop();
}

void ClockTimer::start(int ms) {
    stop();
    m_interval = ms;
    m_handle = m_clock.after(ms, [this] {
        // Cleared first, so the task may start the timer again.
        m_handle = 0;
        m_task();
    });
}

void ClockTimer::startEvery(int ms) {
    stop();
    m_interval = ms;
    m_handle = m_clock.every(ms, [this] { m_task(); });
}

void ClockTimer::stop() {
    if (m_handle)
        m_clock.cancel(m_handle);
    m_handle = 0;
}

}  // namespace marovelle
