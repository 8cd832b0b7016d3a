#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/work/BackgroundWork.h"

namespace marovelle {
namespace {

using Priority = BackgroundWork::Priority;

// A door a task waits at until someone opens it.
class Gate {
public:
    void open() {
        {
            std::lock_guard guard(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

TEST(BackgroundWorkTest, PriorityAndThrottleChooseTheScheduling) {
    BackgroundWork work;
    QSignalSpy throttled(&work, &BackgroundWork::throttledChanged);
    struct Case {
        Priority priority;
        bool throttled;
        int policy;
    };
    const Case cases[] = {
        {Priority::normal, false, SCHED_OTHER},     {Priority::normal, true, SCHED_OTHER},
        {Priority::background, false, SCHED_OTHER}, {Priority::background, true, SCHED_IDLE},
        {Priority::idle, false, SCHED_IDLE},        {Priority::idle, true, SCHED_IDLE},
    };
    for (const Case& c : cases) {
        work.setThrottled(c.throttled);
        EXPECT_EQ(work.run(c.priority, [] { return ::sched_getscheduler(0); }).result(), c.policy)
            << "priority " << int(c.priority) << ", throttled " << c.throttled;
    }
    // Each change told once; setting the same value again says nothing.
    EXPECT_EQ(throttled.count(), 5);
}

TEST(BackgroundWorkTest, ResultsReachTheContextsThread) {
    BackgroundWork work;
    QObject context;
    QThread* deliveredOn = nullptr;
    int value = 0;
    work.run(Priority::background, [] { return 42; }, &context, [&](int result) {
        value = result;
        deliveredOn = QThread::currentThread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return value != 0; }));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());

    // A context gone before the result arrives hears nothing.
    Gate gate;
    std::atomic<bool> ran = false;
    bool delivered = false;
    auto gone = std::make_unique<QObject>();
    work.run(Priority::normal, [&] { gate.wait(); ran = true; }, gone.get(), [&] { delivered = true; });
    gone.reset();
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

TEST(BackgroundWorkTest, BlockingWorkLeavesThePoolsFree) {
    BackgroundWork work(BackgroundWork::Options{1, 1});
    Gate stopped;
    std::atomic<int> waiting = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(work.runBlocking([&] {
            ++waiting;
            stopped.wait();
        }));
    }
    EXPECT_EQ(work.run(Priority::normal, [] { return 1; }).result(), 1);
    EXPECT_EQ(work.run(Priority::idle, [] { return 2; }).result(), 2);
    stopped.open();
    work.shutdown();
    EXPECT_EQ(waiting, 3);
}

// A blocking task may wait for a partner it started (a reader for its other stream), so
// what the lane accepted runs even when shutdown comes before a thread took it up.
TEST(BackgroundWorkTest, AcceptedBlockingWorkRunsWhenShutdownFollowsAtOnce) {
    for (int round = 0; round < 50; ++round) {
        BackgroundWork work;
        // A finished task leaves an idle lane thread, so the next one is queued for it.
        std::atomic<bool> first = false, second = false;
        ASSERT_TRUE(work.runBlocking([&] { first = true; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.load(); }));
        ASSERT_TRUE(work.runBlocking([&] { second = true; }));
        work.shutdown();
        ASSERT_TRUE(second) << "round " << round;
    }
}

TEST(BackgroundWorkTest, ShutdownDropsQueuedWorkStopsBlockingWorkAndJoinsTheRest) {
    BackgroundWork work(BackgroundWork::Options{1, 1});
    Gate gate;
    std::atomic<bool> runningStarted = false;
    std::atomic<bool> runningEnded = false;
    std::atomic<bool> queuedRan = false;
    std::atomic<bool> blockingEnded = false;

    // The only normal thread waits until shutdown stops the blocking task.
    QFuture<void> running = work.run(Priority::normal, [&] {
        runningStarted = true;
        gate.wait();
        runningEnded = true;
    });
    QFuture<void> queued = work.run(Priority::normal, [&] { queuedRan = true; });
    Gate stopped;
    ASSERT_TRUE(work.runBlocking(
        [&] {
            stopped.wait();
            blockingEnded = true;
        },
        [&] {
            stopped.open();
            gate.open();
        }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runningStarted.load(); }));

    work.shutdown();
    EXPECT_TRUE(runningEnded);
    EXPECT_TRUE(blockingEnded);
    EXPECT_FALSE(queuedRan);
    EXPECT_TRUE(queued.isCanceled());
    EXPECT_FALSE(running.isCanceled());
    EXPECT_TRUE(work.isShutDown());

    // Later work is refused without running.
    bool lateRan = false;
    QFuture<int> late = work.run(Priority::normal, [&] { lateRan = true; return 1; });
    EXPECT_TRUE(late.isFinished());
    EXPECT_TRUE(late.isCanceled());
    EXPECT_FALSE(work.runBlocking([&] { lateRan = true; }));
    EXPECT_FALSE(lateRan);
}

TEST(BackgroundWorkTest, AFutureCancelledBeforeTheStartSkipsTheWork) {
    BackgroundWork work(BackgroundWork::Options{1, 1});
    Gate gate;
    work.run(Priority::normal, [&] { gate.wait(); });
    bool ran = false;
    QFuture<void> skipped = work.run(Priority::normal, [&] { ran = true; });
    skipped.cancel();
    gate.open();
    skipped.waitForFinished();
    work.shutdown();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace marovelle
