#include <gtest/gtest.h>

#include "library/analysis/BeatLength.h"

#include <limits>

namespace marovelle {
namespace {

TEST(BeatLengthTest, BeatSecondsFallsBackToSaneTempoAndRate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> tempo;
        double rate, beats, seconds;
    } cases[] = {
        {128.0, 1.0, 4.0, 1.875},
        {128.0, 2.0, 4.0, 0.9375},
        {std::nullopt, 1.0, 4.0, 2.0},  // 120 BPM without a tempo
        {0.0, 1.0, 4.0, 2.0},
        {-90.0, 1.0, 4.0, 2.0},
        {nan, 1.0, 4.0, 2.0},
        {inf, 1.0, 4.0, 2.0},
        {120.0, 0.0, 1.0, 0.5 / 0.03},  // the rate never drops below 0.03
        {120.0, -1.0, 1.0, 0.5 / 0.03},
        {120.0, nan, 1.0, 0.5},  // a rate that is not a number counts as 1
        {120.0, inf, 1.0, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(beatSeconds(c.tempo, c.rate, c.beats), c.seconds) << c.tempo.value_or(-1) << " " << c.rate;
}

TEST(BeatLengthTest, FractionLabels) {
    const std::pair<double, const char*> cases[] = {
        {0.0625, "1/16"}, {0.125, "1/8"}, {0.25, "1/4"}, {0.5, "1/2"}, {0.75, "3/4"},
        {1.0, "1"},       {2.0, "2"},     {32.0, "32"},  {0.375, "0.375"}, {0.1875, "0.1875"},
        {1.0 / 3.0, "0.333333"},          {1e7, "1e+07"},
    };
    for (const auto& [beats, label] : cases)
        EXPECT_EQ(beatFractionLabel(beats), QString::fromLatin1(label)) << beats;
}

}  // namespace
}  // namespace marovelle
