#include "audio/core/SweepFilter.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace marovelle {
namespace {

constexpr double kRate = 48000;

TEST(SweepFilterTest, DeadZoneStaysDryAndFullWetFromPointZeroEight) {
    struct Case {
        double knob;
        float wet;
    };
    for (auto [knob, wet] : {Case{0.019, 0}, Case{-0.019, 0}, Case{0.08, 1}, Case{-0.08, 1}, Case{0.05, 0.5f}}) {
        SweepFilter filter(kRate);
        auto signal = test::sine(440, kRate, 9600);
        const auto input = signal;
        filter.process(signal, knob);
        EXPECT_NEAR(filter.wet, wet, 1e-5) << knob;
        if (wet == 0) {
            EXPECT_EQ(signal, input) << knob;
        }
    }
}

TEST(SweepFilterTest, FullKnobSettlesAtItsCutoff) {
    EXPECT_DOUBLE_EQ(SweepFilter(kRate).cutoff(1, false), 70.0);
    EXPECT_DOUBLE_EQ(SweepFilter(kRate).cutoff(1, true), 7000.0);
    EXPECT_DOUBLE_EQ(SweepFilter(kRate).cutoff(0, false), 20000.0);
    EXPECT_DOUBLE_EQ(SweepFilter(8000).cutoff(1, true), 3600.0);
    EXPECT_DOUBLE_EQ(SweepFilter(8000).cutoff(0, false), 3600.0);

    struct Case {
        double knob;
        double frequency;
        double minDecibels;
        double maxDecibels;
    };
    // Fourth order: two octaves past the corner is far down; well inside the pass band is untouched.
    for (auto [knob, f, lo, hi] : {Case{-1, 1000, -200, -60}, Case{-1, 20, -1, 1}, Case{1, 1000, -200, -60},
                                   Case{1, 16000, -1, 3}}) {
        SweepFilter filter(kRate);
        auto signal = test::sine(f, kRate, 96000);
        filter.process(signal, knob);
        const double level = test::decibels(test::rms(std::span(signal).subspan(48000)) / std::sqrt(0.5));
        EXPECT_GT(level, lo) << knob << " " << f;
        EXPECT_LT(level, hi) << knob << " " << f;
    }
}

TEST(SweepFilterTest, SideChangeFadesOutBeforeSwitchingWithoutClick) {
    SweepFilter filter(kRate);
    auto signal = test::sine(200, kRate, 48000, 0.5);
    std::span<float> all(signal);
    filter.process(all.subspan(0, 24000), -0.5);
    ASSERT_FALSE(filter.highPassActive);
    float wetBeforeSwitch = -1;
    for (std::size_t at = 24000; at < all.size(); at += 8) {
        const float wetBefore = filter.wet;
        const bool sideBefore = filter.highPassActive;
        filter.process(all.subspan(at, 8), 0.5);
        if (filter.highPassActive != sideBefore)
            wetBeforeSwitch = wetBefore;
    }
    EXPECT_TRUE(filter.highPassActive);
    EXPECT_EQ(wetBeforeSwitch, 0.0f);
    float largestStep = 0;
    for (std::size_t i = 24001; i < all.size(); ++i)
        largestStep = std::max(largestStep, std::abs(all[i] - all[i - 1]));
    // A 200 Hz sine of 0.5 moves at most 0.013 per sample and the sweeping resonance rings a little
    // above that; a click would jump by a good part of the amplitude.
    EXPECT_LT(largestStep, 0.05f);
}

TEST(SweepFilterTest, CentreAtRestLeavesBufferUntouched) {
    SweepFilter filter(kRate);
    auto signal = test::sine(440, kRate, 256);
    const auto input = signal;
    filter.process(signal, 0);
    EXPECT_EQ(signal, input);
    filter.process(std::span<float>(), 0.3);
    EXPECT_EQ(filter.wet, 0.0f);
}

} // namespace
} // namespace marovelle
