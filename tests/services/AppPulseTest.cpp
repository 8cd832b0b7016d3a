#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "platform/work/ManualClock.h"
#include "services/AppPulse.h"

namespace marovelle {
namespace {

TEST(AppPulseTest, PulsesEveryQuarterHourUntilTheLastPulse) {
    ManualClock clock;
    AppPulse pulse(clock);
    QSignalSpy pulses(&pulse, &AppPulse::pulse);
    pulse.start();
    clock.advance(AppPulse::intervalMs - 1);
    EXPECT_EQ(pulses.count(), 0);
    clock.advance(1);
    ASSERT_EQ(pulses.count(), 1);
    EXPECT_FALSE(pulses.at(0).at(0).toBool());

    // A second start keeps the running loop's rhythm.
    clock.advance(AppPulse::intervalMs / 2);
    pulse.start();
    clock.advance(AppPulse::intervalMs / 2);
    EXPECT_EQ(pulses.count(), 2);

    bool done = false;
    pulse.finalPulse([&] { done = true; });
    EXPECT_FALSE(pulse.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    ASSERT_EQ(pulses.count(), 3);
    EXPECT_TRUE(pulses.at(2).at(0).toBool());
    clock.advance(2 * AppPulse::intervalMs);
    EXPECT_EQ(pulses.count(), 3);
}

}  // namespace
}  // namespace marovelle
