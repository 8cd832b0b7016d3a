#include "audio/resume/SessionKeeper.h"

#include <QPointer>

#include <cmath>

#include "platform/work/BackgroundWork.h"

namespace marovelle {

SessionKeeper::SessionKeeper(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

SessionKeeper::~SessionKeeper() {
    if (m_timer)
        m_services.clock.cancel(m_timer);
    drain();
}

void SessionKeeper::noteChange() {
    const bool wasPending = m_throttle.hasPendingChange();
    m_throttle.noteChange(now());
    if (wasPending && m_timer)
        return;  // the armed timer fires at the earlier deadline and re-plans
    reschedule();
}

void SessionKeeper::reschedule() {
    if (!m_services.schedules)
        return;
    if (m_timer)
        m_services.clock.cancel(m_timer);
    m_timer = 0;
    const auto delay = m_throttle.delay(now(), m_services.isMoving());
    if (!delay)
        return;
    QPointer<SessionKeeper> self(this);
    m_timer = m_services.clock.after(int(std::ceil(*delay * 1000)), [self] {
        if (self) {
            self->m_timer = 0;
            self->tick();
        }
    });
}

void SessionKeeper::tick() {
    const double at = now();
    switch (m_throttle.decide(at)) {
    case SessionWriteThrottle::Due::session:
        writeSession(at);
        break;
    case SessionWriteThrottle::Due::positions:
        refreshPositions(at);
        break;
    case SessionWriteThrottle::Due::wait:
        break;
    }
    reschedule();
}

void SessionKeeper::writeSession(double at) {
    m_throttle.clearChange();
    m_throttle.lastWrite = at;
    auto snapshot = m_services.capture();
    if (!snapshot) {
        if (!m_lastSession)
            return;
        if (m_services.forgetWhenEmpty()) {
            m_lastSession.reset();
            m_lastPositions.clear();
            enqueue([store = m_services.store] { store.forget(); });
        }
        return;
    }
    if (m_lastSession && m_lastSession->structurallyEquals(*snapshot)) {
        writePositionsIfChanged(*snapshot);
        return;
    }
    m_lastPositions = snapshot->positionEntries();
    m_lastSession = std::make_shared<const SessionSnapshot>(std::move(*snapshot));
    ++m_sessionWrites;
    enqueue([store = m_services.store, snapshot = m_lastSession] { (void)store.write(*snapshot); });
}

void SessionKeeper::refreshPositions(double at) {
    m_throttle.lastWrite = at;
    const auto snapshot = m_services.capture();
    if (!snapshot)
        return;
    if (m_lastSession && m_lastSession->structurallyEquals(*snapshot))
        writePositionsIfChanged(*snapshot);
    else
        writeSession(at);
}

void SessionKeeper::writePositionsIfChanged(const SessionSnapshot& snapshot) {
    auto entries = snapshot.positionEntries();
    if (entries == m_lastPositions)
        return;
    m_lastPositions = entries;
    ++m_positionWrites;
    enqueue([store = m_services.store, positions = SessionPositions{1, snapshot.saved, std::move(entries)}] {
        (void)store.writePositions(positions);
    });
}

bool SessionKeeper::flush(bool endedCleanly) {
    if (m_timer)
        m_services.clock.cancel(m_timer);
    m_timer = 0;
    auto snapshot = m_services.capture();
    if (!snapshot) {
        drain();
        return false;
    }
    snapshot->endedCleanly = endedCleanly;
    m_lastPositions = snapshot->positionEntries();
    m_lastSession = std::make_shared<const SessionSnapshot>(std::move(*snapshot));
    ++m_sessionWrites;
    drain();
    (void)m_services.store.write(*m_lastSession);
    m_throttle.clearChange();
    m_throttle.lastWrite = now();
    return true;
}

void SessionKeeper::enqueue(std::function<void()> work) {
    {
        std::lock_guard guard(m_queue->lock);
        m_queue->work.push_back(std::move(work));
        if (m_queue->running)
            return;
        m_queue->running = true;
    }
    std::shared_ptr<Queue> queue = m_queue;
    const bool accepted = m_services.work.runBlocking([queue] {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard guard(queue->lock);
                if (queue->work.empty()) {
                    queue->running = false;
                    queue->idle.notify_all();
                    return;
                }
                next = std::move(queue->work.front());
                queue->work.pop_front();
            }
            next();
        }
    });
    if (!accepted) {
        // After shutdown: the work runs here, in order, rather than not at all.
        std::unique_lock guard(m_queue->lock);
        while (!m_queue->work.empty()) {
            auto next = std::move(m_queue->work.front());
            m_queue->work.pop_front();
            guard.unlock();
            next();
            guard.lock();
        }
        m_queue->running = false;
    }
}

void SessionKeeper::drain() {
    std::unique_lock guard(m_queue->lock);
    m_queue->idle.wait(guard, [&] { return !m_queue->running; });
}

}  // namespace marovelle
