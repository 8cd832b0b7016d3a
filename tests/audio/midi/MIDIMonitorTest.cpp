#include "audio/midi/MIDIMonitor.h"

#include <gtest/gtest.h>

#include "audio/midi/DeckLayerNotice.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

TEST(MIDIMonitorTest, PublishesTheNewestMessageAtMostTwelveTimesASecond) {
    ManualClock clock;
    MIDIMonitor monitor(clock);
    int publications = 0;
    QObject::connect(&monitor, &MIDIMonitor::changed, [&] { ++publications; });
    for (int i = 0; i < 100; ++i)
        monitor.record({0x90, std::uint8_t(i), 127, 0}, i == 99 ? std::optional(DJControl::cueA) : std::nullopt, i != 99);
    clock.advance(82);
    EXPECT_EQ(publications, 0);
    clock.advance(1);
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(monitor.activity(), 100);
    EXPECT_EQ(monitor.lastMessage(), QStringLiteral("Note 99 · Kan. 1 = 127 → Cue"));
    EXPECT_FALSE(monitor.lastWasKnown());
    EXPECT_EQ(monitor.lastControl(), DJControl::cueA);

    monitor.showInjected(QStringLiteral("Crossfader = 0.5"));
    clock.advance(100);
    EXPECT_EQ(monitor.lastMessage(), QStringLiteral("Crossfader = 0.5")) << "a flush with nothing pending keeps the text";
    EXPECT_EQ(monitor.activity(), 101);

    EXPECT_EQ(MIDIMonitor::describe({0xE1, 0x00, 0x40, 0}, std::nullopt), QStringLiteral("Bend 0 · Kan. 2 = 64"));
    EXPECT_EQ(MIDIMonitor::describe({0xC5, 3, 0, 0}, std::nullopt), QStringLiteral("C0 3 · Kan. 6 = 0"));
    EXPECT_EQ(MIDIMonitor::describe({0xA0, 1, 2, 0}, std::nullopt), QStringLiteral("A0 1 · Kan. 1 = 2"));
}

TEST(DeckLayerNoticeTest, AHintLastsSixSecondsFromItsNewestShowing) {
    ManualClock clock;
    DeckLayerNotice notice(clock, 6.0);
    notice.show(Side::a, 3);
    ASSERT_TRUE(notice.hint());
    clock.advance(2000);
    notice.show(Side::b, 4);
    clock.advance(4000);
    ASSERT_TRUE(notice.hint()) << "A's expiry leaves B's hint";
    EXPECT_EQ(notice.hint()->side, Side::b);
    notice.show(Side::a, 2);
    EXPECT_TRUE(notice.hint()) << "the other side returning changes nothing";
    clock.advance(2000);
    EXPECT_FALSE(notice.hint());

    notice.show(Side::a, 3);
    clock.advance(5000);
    notice.show(Side::a, 3);
    clock.advance(5000);
    EXPECT_TRUE(notice.hint());
    clock.advance(1000);
    EXPECT_FALSE(notice.hint());

    notice.show(Side::a, 3);
    notice.show(Side::a, 1);
    EXPECT_FALSE(notice.hint());
    notice.show(Side::b, 4);
    notice.clear();
    EXPECT_FALSE(notice.hint());
}

}  // namespace
}  // namespace marovelle
