#include "audio/output/HeadphoneRouting.h"

#include <gtest/gtest.h>

namespace marovelle {
namespace {

TEST(HeadphoneRoutingTest, RawValuesAreExactAndUnknownReadsAsOff) {
    for (const HeadphoneRouting routing : kAllHeadphoneRoutings)
        EXPECT_EQ(headphoneRoutingFromRaw(rawValue(routing)), routing);
    EXPECT_EQ(headphoneRoutingFromRaw(QStringLiteral("Split")), std::nullopt);
    EXPECT_EQ(headphoneRoutingFromRaw(QStringLiteral("OFF")), std::nullopt);
    EXPECT_EQ(headphoneRoutingOrOff(QStringLiteral("Split")), HeadphoneRouting::off);
    EXPECT_EQ(headphoneRoutingOrOff(std::nullopt), HeadphoneRouting::off);
    EXPECT_EQ(headphoneRoutingOrOff(QStringLiteral("channels")), HeadphoneRouting::channels);
    EXPECT_EQ(kAllHeadphoneRoutings.front(), HeadphoneRouting::off);
    EXPECT_EQ(kAllHeadphoneRoutings.back(), HeadphoneRouting::split);
}

TEST(HeadphoneRoutingTest, OnlyDeviceAndChannelsHaveAnOutputOfTheirOwn) {
    EXPECT_FALSE(hasOwnOutput(HeadphoneRouting::off));
    EXPECT_TRUE(hasOwnOutput(HeadphoneRouting::device));
    EXPECT_TRUE(hasOwnOutput(HeadphoneRouting::channels));
    EXPECT_FALSE(hasOwnOutput(HeadphoneRouting::split));
}

TEST(HeadphoneRoutingTest, TitlesAreGerman) {
    EXPECT_EQ(title(HeadphoneRouting::split), QStringLiteral("Split (links Master, rechts Cue)"));
    EXPECT_EQ(title(HeadphoneRouting::device), QStringLiteral("Eigenes Gerät"));
    EXPECT_EQ(detail(HeadphoneRouting::off), QStringLiteral("Nur der Master. Die CUE-Tasten sind ohne Funktion."));
}

} // namespace
} // namespace marovelle
