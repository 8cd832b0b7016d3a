#include "platform/work/BackgroundWork.h"

#include <QThread>

#include <limits>
#include <vector>

namespace marovelle {

BackgroundWork::BackgroundWork(QObject* parent) : BackgroundWork(Options(), parent) {}

BackgroundWork::BackgroundWork(Options options, QObject* parent) : QObject(parent) {
    const int cores = QThread::idealThreadCount();
    m_normal.setObjectName(QStringLiteral("app.marovelle.work"));
    m_normal.setMaxThreadCount(options.normalThreads > 0 ? options.normalThreads : cores);
    // On Linux Qt starts these threads with SCHED_IDLE; they keep it for their whole life.
    m_idle.setObjectName(QStringLiteral("app.marovelle.work-idle"));
    m_idle.setThreadPriority(QThread::IdlePriority);
    m_idle.setMaxThreadCount(options.idleThreads > 0 ? options.idleThreads : cores);
    // Never queued: a blocking task may wait for another one (a reader for its partner).
    m_lane.setObjectName(QStringLiteral("app.marovelle.work-lane"));
    m_lane.setMaxThreadCount(std::numeric_limits<int>::max());
}

BackgroundWork::~BackgroundWork() {
    shutdown();
}

void BackgroundWork::setThrottled(bool throttled) {
    if (m_throttled.exchange(throttled, std::memory_order_relaxed) != throttled)
        emit throttledChanged(throttled);
}

bool BackgroundWork::submit(Priority priority, std::unique_ptr<QRunnable> task) {
    {
        std::lock_guard guard(m_lock);
        if (!m_shutDown) {
            const bool idle = priority == Priority::idle || (priority == Priority::background && throttled());
            (idle ? m_idle : m_normal).start(task.release());
            return true;
        }
    }
    // Destroyed outside the lock: a dropped promise runs its continuations right here.
    task.reset();
    return false;
}

bool BackgroundWork::runBlocking(std::function<void()> work, std::function<void()> stop) {
    std::lock_guard guard(m_lock);
    if (m_shutDown)
        return false;
    const quint64 id = ++m_nextBlocking;
    if (stop)
        m_stops.emplace(id, std::move(stop));
    m_lane.start(task([this, id, work = std::move(work)] {
        work();
        std::lock_guard done(m_lock);
        m_stops.erase(id);
    }).release());
    return true;
}

void BackgroundWork::shutdown() {
    std::vector<std::function<void()>> stops;
    {
        std::lock_guard guard(m_lock);
        if (m_shutDown)
            return;
        m_shutDown = true;
        for (auto& [id, stop] : m_stops)
            stops.push_back(stop);
    }
    // Tasks not started yet go; their promises cancel their futures. The lane keeps what it
    // accepted: a blocking task may be waiting for its partner to start.
    m_normal.clear();
    m_idle.clear();
    for (const auto& stop : stops)
        stop();
    m_lane.waitForDone();
    m_normal.waitForDone();
    m_idle.waitForDone();
}

bool BackgroundWork::isShutDown() const {
    std::lock_guard guard(m_lock);
    return m_shutDown;
}

}  // namespace marovelle
