#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/resume/SessionSnapshot.h"
#include "audio/resume/SessionSnapshotStore.h"
#include "audio/resume/SessionWriteThrottle.h"
#include "platform/work/Clock.h"

namespace marovelle {

class BackgroundWork;

// Keeps the session files up to date while the user works, without writing on every
// change: the throttle paces, the position document takes the frequent updates, and a
// change that only moved the positions never rewrites the session. Main thread; the file
// work runs in order off it.
class SessionKeeper : public QObject {
    Q_OBJECT
public:
    struct Services {
        SessionSnapshotStore store;
        Clock& clock;
        BackgroundWork& work;
        std::function<std::optional<SessionSnapshot>()> capture;
        std::function<bool()> isMoving;
        std::function<bool()> forgetWhenEmpty;
        bool schedules = true;
    };

    explicit SessionKeeper(Services services, QObject* parent = nullptr);
    ~SessionKeeper() override;

    void noteChange();
    // Writes the session now and waits for every queued file work; false when there was
    // nothing to capture (the queue is drained all the same).
    bool flush(bool endedCleanly);
    // Waits until every queued write and delete has finished.
    void drain();

    int sessionWrites() const { return m_sessionWrites; }
    int positionWrites() const { return m_positionWrites; }
    const SessionWriteThrottle& throttle() const { return m_throttle; }

private:
    double now() const { return double(m_services.clock.now()) / 1000.0; }
    void reschedule();
    void tick();
    void writeSession(double at);
    void refreshPositions(double at);
    void writePositionsIfChanged(const SessionSnapshot& snapshot);
    // File work in the order of submission.
    void enqueue(std::function<void()> work);
    void runQueue();

    Services m_services;
    SessionWriteThrottle m_throttle;
    Clock::Handle m_timer = 0;
    // Shared with the file queue's copy: the session can hold a whole library's queue.
    std::shared_ptr<const SessionSnapshot> m_lastSession;
    std::vector<SessionPositions::Entry> m_lastPositions;
    int m_sessionWrites = 0;
    int m_positionWrites = 0;

    struct Queue {
        std::mutex lock;
        std::condition_variable idle;
        std::deque<std::function<void()>> work;
        bool running = false;
    };
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
};

}  // namespace marovelle
