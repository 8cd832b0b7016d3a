#include "audio/output/AudioDeviceWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "platform/audio/FakeAudioHardware.h"

namespace marovelle {
namespace {

using Change = AudioHardware::Change;

TEST(AudioDeviceWatcherTest, StartFillsAtOnceAndListensOnce) {
    test::FakeAudioHardware hw;
    hw.add(1, QStringLiteral("a"));
    hw.defaultDevice = 1;
    AudioDeviceWatcher watcher(hw);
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
    AudioDeviceWatcher watcher(hw);
    watcher.start();
    QSignalSpy outputs(&watcher, &AudioDeviceWatcher::outputsChanged);

    hw.add(2, QStringLiteral("b"));
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> published;
    QObject::connect(&watcher, &AudioDeviceWatcher::outputsChanged, [&] { published.push_back(clock.elapsed()); });
    // Times are taken where things happen, so a slow machine cannot fake a short wait.
    qint64 lastFire = 0;
    qint64 longestGap = 0;
    for (int i = 0; i < 3; ++i) {
        const qint64 now = clock.elapsed();
        if (i > 0)
            longestGap = std::max(longestGap, now - lastFire);
        hw.fire(i == 1 ? Change::defaultOutput : Change::devices);
        lastFire = now;
        QTest::qWait(100);
    }
    ASSERT_TRUE(!published.empty() || outputs.wait(2000));
    QTest::qWait(450);
    // 0.35 s after the last notification; Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(published.back() - lastFire, 330);
    if (longestGap < 300) {  // the burst really was one burst
        EXPECT_EQ(published.size(), 1u);
    }
    EXPECT_EQ(watcher.outputs().size(), 2u);
}

TEST(AudioDeviceWatcherTest, PublishesOnlyWhatChanged) {
    test::FakeAudioHardware hw;
    auto& a = hw.add(1, QStringLiteral("a"));
    a.transport = std::nullopt;
    hw.defaultDevice = 1;
    AudioDeviceWatcher watcher(hw);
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
