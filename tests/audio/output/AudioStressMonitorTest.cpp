#include "audio/output/AudioStressMonitor.h"

#include <gtest/gtest.h>

#include "platform/audio/FakeAudioHardware.h"

namespace marovelle {
namespace {

TEST(AudioStressMonitorTest, WithoutDeviceOrDefaultInstallsNothing) {
    test::FakeAudioHardware hw;
    AudioStressMonitor monitor(hw);
    monitor.watch(std::nullopt);
    EXPECT_EQ(hw.overloadListeners(), 0);
    hw.defaultDevice = 0;
    monitor.watch(std::nullopt);
    monitor.watch(0u);
    EXPECT_EQ(hw.overloadListeners(), 0);
    EXPECT_EQ(monitor.device(), 0u);
    monitor.watch(42u);  // the listener cannot be installed
    EXPECT_EQ(monitor.device(), 0u);
}

TEST(AudioStressMonitorTest, SecondWatchReplacesTheListener) {
    test::FakeAudioHardware hw;
    hw.add(1, QStringLiteral("a"));
    hw.add(2, QStringLiteral("b"));
    hw.defaultDevice = 1;
    AudioStressMonitor monitor(hw);
    monitor.watch(std::nullopt);
    EXPECT_EQ(monitor.device(), 1u);
    monitor.watch(2u);
    EXPECT_EQ(hw.overloadListeners(), 1);
    EXPECT_EQ(monitor.device(), 2u);
    hw.overload(1);
    EXPECT_EQ(monitor.counts().total, 0);
    monitor.stop();
    EXPECT_EQ(hw.overloadListeners(), 0);
    EXPECT_EQ(monitor.device(), 0u);
}

TEST(AudioStressMonitorTest, GovernorTakesUnreadTotalStays) {
    test::FakeAudioHardware hw;
    hw.add(1, QStringLiteral("a"));
    AudioStressMonitor monitor(hw);
    monitor.watch(1u);
    for (int i = 0; i < 3; ++i)
        hw.overload(1);
    EXPECT_EQ(monitor.counts(), (AudioStressMonitor::Counts{3, 3}));
    const int taken = monitor.withCounts([](AudioStressMonitor::Counts& c) { return std::exchange(c.unread, 0); });
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(monitor.counts(), (AudioStressMonitor::Counts{3, 0}));
    monitor.stop();
    monitor.watch(1u);  // counters survive stop and watch
    EXPECT_EQ(monitor.counts().total, 3);
}

}  // namespace
}  // namespace marovelle
