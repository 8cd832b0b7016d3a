#include "audio/output/AudioDeviceWatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "platform/audio/FakeAudioHardware.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

using Change = AudioHardware::Change;

TEST(AudioDeviceWatcherTest, StartFillsAtOnceAndListensOnce) {
    ManualClock clock;
    test::FakeAudioHardware hw;
    hw.add(1, QStringLiteral("a"));
    hw.defaultDevice = 1;
    AudioDeviceWatcher watcher(hw, clock);
    QSignalSpy outputs(&watcher, &AudioDeviceWatcher::outputsChanged);
    EXPECT_TRUE(watcher.outputs().empty());
    EXPECT_FALSE(watcher.defaultID());

    watcher.start();
    EXPECT_TRUE(watcher.listening());
    EXPECT_EQ(watcher.outputs().size(), 1u);
    EXPECT_EQ(watcher.defaultID(), 1u);
    EXPECT_EQ(outputs.count(), 1);

    hw.add(2, QStringLiteral("b"));
    watcher.start();  // refreshes again, no second pair of listeners
    EXPECT_EQ(watcher.outputs().size(), 2u);
    EXPECT_EQ(hw.listeners.size(), 2u);
}

TEST(AudioDeviceWatcherTest, BurstOfNotificationsGivesOneRefreshAfterTheLast) {
    test::FakeAudioHardware hw;
    hw.add(1, QStringLiteral("a"));
    ManualClock clock;
    AudioDeviceWatcher watcher(hw, clock);
    watcher.start();
    QSignalSpy outputs(&watcher, &AudioDeviceWatcher::outputsChanged);

    hw.add(2, QStringLiteral("b"));
    for (int i = 0; i < 3; ++i) {
        hw.fire(i == 1 ? Change::defaultOutput : Change::devices);
        QCoreApplication::processEvents();  // the notice arrives queued
        clock.advance(100);
    }
    // 0.35 s after the last notification, once.
    clock.advance(AudioDeviceWatcher::debounceMilliseconds - 100 - 1);
    EXPECT_EQ(outputs.count(), 0);
    clock.advance(1);
    EXPECT_EQ(outputs.count(), 1);
    EXPECT_EQ(watcher.outputs().size(), 2u);
    clock.advance(1000);
    EXPECT_EQ(outputs.count(), 1);
}

TEST(AudioDeviceWatcherTest, PublishesOnlyWhatChanged) {
    ManualClock clock;
    test::FakeAudioHardware hw;
    auto& a = hw.add(1, QStringLiteral("a"));
    a.transport = std::nullopt;
    hw.defaultDevice = 1;
    AudioDeviceWatcher watcher(hw, clock);
    watcher.start();
    QSignalSpy outputs(&watcher, &AudioDeviceWatcher::outputsChanged);
    QSignalSpy defaults(&watcher, &AudioDeviceWatcher::defaultIDChanged);

    watcher.refresh();  // nothing changed
    EXPECT_EQ(outputs.count(), 0);
    EXPECT_EQ(defaults.count(), 0);

    hw.find(1)->transport = AudioHardware::transportCode("usb ");  // readable now: a different record
    watcher.refresh();
    EXPECT_EQ(outputs.count(), 1);
    EXPECT_EQ(watcher.outputs().front().transport, AudioTransport::usb);

    hw.devices.clear();  // default output unplugged, none left
    hw.defaultDevice = 0;
    watcher.refresh();
    EXPECT_EQ(defaults.count(), 1);
    EXPECT_FALSE(watcher.defaultID());
    EXPECT_TRUE(watcher.outputs().empty());
}

}  // namespace
}  // namespace marovelle
