#include <gtest/gtest.h>

#include <QStringList>

#include "platform/work/ClockTimer.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

TEST(ManualClockTest, RunsDueTasksInOrderAtTheirOwnMoment) {
    ManualClock clock(1000);
    QStringList log;
    const auto note = [&](const char* name) { log << QStringLiteral("%1@%2").arg(QLatin1String(name)).arg(clock.now()); };
    clock.after(30, [&] { note("late"); });
    clock.after(10, [&] {
        note("early");
        // Scheduled on the way and due inside the window: runs in the same advance.
        clock.after(5, [&] { note("chained"); });
    });
    const Clock::Handle tick = clock.every(20, [&] { note("tick"); });
    clock.after(10, [&] { note("same-moment"); });
    const Clock::Handle dropped = clock.after(15, [&] { note("dropped"); });
    clock.cancel(dropped);
    clock.cancel(dropped);  // twice is harmless

    clock.advance(9);
    EXPECT_TRUE(log.isEmpty());
    clock.advance(36);
    EXPECT_EQ(log, (QStringList{"early@1010", "same-moment@1010", "chained@1015", "tick@1020", "late@1030",
                                "tick@1040"}));
    EXPECT_EQ(clock.now(), 1045);
    EXPECT_EQ(clock.nextDue(), 1060);

    clock.cancel(tick);
    EXPECT_EQ(clock.scheduled(), 0);
    EXPECT_FALSE(clock.nextDue());
}

TEST(ManualClockTest, ARepeatingTaskMayCancelItself) {
    ManualClock clock;
    int runs = 0;
    Clock::Handle handle = 0;
    handle = clock.every(10, [&] {
        if (++runs == 3)
            clock.cancel(handle);
    });
    clock.advance(100);
    EXPECT_EQ(runs, 3);
}

TEST(ClockTimerTest, StartReplacesThePendingRunAndDestructionCancels) {
    ManualClock clock;
    int fired = 0;
    {
        ClockTimer debounce(clock, [&] { ++fired; });
        debounce.start(600);
        clock.advance(500);
        debounce.start(600);  // a second change pushes the run back
        clock.advance(500);
        EXPECT_EQ(fired, 0);
        EXPECT_TRUE(debounce.isActive());
        clock.advance(100);
        EXPECT_EQ(fired, 1);
        EXPECT_FALSE(debounce.isActive());

        debounce.startEvery(50);
        clock.advance(120);
        EXPECT_EQ(fired, 3);
        debounce.stop();
        clock.advance(100);
        EXPECT_EQ(fired, 3);

        debounce.start(10);
    }
    EXPECT_EQ(clock.scheduled(), 0);
}

TEST(ClockTimerTest, ATaskMayStartItsOwnTimerAgain) {
    ManualClock clock;
    int fired = 0;
    std::unique_ptr<ClockTimer> timer;
    timer = std::make_unique<ClockTimer>(clock, [&] {
        if (++fired < 3)
            timer->start(10);
    });
    timer->start(10);
    clock.advance(100);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isActive());
}

}  // namespace
}  // namespace marovelle
