#include "audio/output/AudioReserve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/FakeAudioHardware.h"

namespace marovelle {
namespace {

using AudioReserve::Choice;

TEST(AudioReserveTest, ChoicesInOfferedOrder) {
    const auto all = Choice::allCases();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], Choice::automatic);
    EXPECT_FALSE(Choice(Choice::automatic).frames());
    EXPECT_EQ(Choice(Choice::low).frames(), 128u);
    EXPECT_EQ(Choice(Choice::balanced).frames(), 256u);
    EXPECT_EQ(Choice(Choice::safe).frames(), 512u);
    EXPECT_EQ(Choice(Choice::balanced).label(), QStringLiteral("Mittel · 256"));
    EXPECT_EQ(Choice(Choice::balanced).detail(), QStringLiteral("Üblicher Wert für Controller-Sets"));
    for (const Choice c : all)
        EXPECT_EQ(Choice::fromRaw(c.rawValue()), c);
    EXPECT_FALSE(Choice::fromRaw(QStringLiteral("Low")));
}

TEST(AudioReserveTest, ApplyClampsSkipsEqualWritesAndReadsBack) {
    test::FakeAudioHardware hw;
    auto& d = hw.add(1, QStringLiteral("a"));
    d.range = std::pair{512.0, 4096.0};
    d.buffer = 1024;
    EXPECT_EQ(AudioReserve::apply(128, 1, hw), 512u);  // raised to the minimum
    EXPECT_EQ(AudioReserve::apply(9000, 1, hw), 4096u);
    EXPECT_EQ(hw.bufferWrites, 2);

    d.range = std::pair{32.0, 4096.0};
    d.buffer = 256;
    EXPECT_EQ(AudioReserve::apply(256, 1, hw), 256u);
    EXPECT_EQ(hw.bufferWrites, 2);  // already there: nothing written

    d.ignoresBufferWrites = true;
    EXPECT_EQ(AudioReserve::apply(512, 1, hw), 256u);  // refused: the unchanged size

    d.buffer = 0;
    EXPECT_FALSE(AudioReserve::apply(512, 1, hw));
}

TEST(AudioReserveTest, UnusableRangeChangesNothing) {
    test::FakeAudioHardware hw;
    auto& d = hw.add(1, QStringLiteral("a"));
    for (const auto& range : {std::optional<std::pair<double, double>>{}, std::optional{std::pair{0.0, 512.0}},
                             std::optional{std::pair{1024.0, 512.0}}, std::optional{std::pair{double(NAN), 512.0}}}) {
        d.range = range;
        EXPECT_FALSE(AudioReserve::frameRange(1, hw));
        EXPECT_FALSE(AudioReserve::apply(256, 1, hw));
    }
    EXPECT_EQ(hw.bufferWrites, 0);
}

TEST(AudioReserveTest, LabelsInGerman) {
    EXPECT_EQ(AudioReserve::framesLabel(256, 48000), QStringLiteral("256 Frames · 5,3 ms"));
    EXPECT_EQ(AudioReserve::framesLabel(512, 0), QStringLiteral("512 Frames · 0,0 ms"));
    EXPECT_EQ(AudioReserve::sampleRateText(48000), QStringLiteral("48"));
    EXPECT_EQ(AudioReserve::sampleRateText(44100), QStringLiteral("44,1"));
    EXPECT_EQ(AudioReserve::sampleRateText(88200), QStringLiteral("88,2"));
}

TEST(AudioReserveTest, AutomaticRaiseStopsAt2048) {
    EXPECT_EQ(AudioReserve::automaticRaise(1024, 4096), 2048u);
    EXPECT_FALSE(AudioReserve::automaticRaise(2048, 8192));
    EXPECT_FALSE(AudioReserve::automaticRaise(512, 768));  // above the device's maximum
    EXPECT_FALSE(AudioReserve::automaticRaise(0, 4096));
}

}  // namespace
}  // namespace marovelle
