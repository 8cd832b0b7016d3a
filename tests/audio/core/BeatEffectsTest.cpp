#include "audio/core/BeatEffects.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace marovelle {
namespace {

using Kind = BeatEffects::Kind;
constexpr double kRate = 48000;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Runs `frames` frames of a constant signal through the unit.
void run(BeatEffects& fx, Kind kind, std::size_t frames, double depth = 1, double period = 0.5,
         std::optional<double> cycle = std::nullopt, bool restart = false, float value = 0.25f) {
    std::vector<float> left(frames, value), right(frames, value);
    fx.process(left, right, kind, restart, cycle, depth, period);
}

TEST(BeatEffectsTest, KindRawValues) {
    EXPECT_EQ(BeatEffects::kindFromRaw(0), Kind::none);
    EXPECT_EQ(BeatEffects::kindFromRaw(7), Kind::autopan);
    EXPECT_EQ(BeatEffects::kindFromRaw(8), std::nullopt);
    EXPECT_EQ(BeatEffects::kindFromRaw(-1), std::nullopt);
}

TEST(BeatEffectsTest, SilentUnitLeavesBuffersUntouched) {
    for (auto [kind, depth] : {std::pair{Kind::none, 1.0}, std::pair{Kind::flanger, 0.0}, std::pair{Kind::gate, kNone}}) {
        BeatEffects fx(kRate);
        auto left = test::sine(300, kRate, 512);
        auto right = test::sine(500, kRate, 512);
        const auto l0 = left, r0 = right;
        fx.process(left, right, kind, false, std::nullopt, depth, 0.5);
        EXPECT_EQ(left, l0);
        EXPECT_EQ(right, r0);
        EXPECT_EQ(fx.wet, 0.0f);
    }
}

TEST(BeatEffectsTest, ChangingKindFadesOutWithinFiveMillisecondsAndClearsDelayLines) {
    BeatEffects fx(kRate);
    run(fx, Kind::flanger, 4800);
    ASSERT_EQ(fx.wet, 1.0f);
    int switchedAt = -1;
    for (int frame = 0; frame < 600; ++frame) {
        run(fx, Kind::chorus, 1);
        if (switchedAt < 0 && fx.activeKind == Kind::chorus) {
            switchedAt = frame;
            // Only the frame just written by the chorus remains in the lines.
            EXPECT_EQ(std::count_if(fx.delayL.begin(), fx.delayL.end(), [](float s) { return s != 0; }), 1);
            EXPECT_EQ(fx.wet, 0.0f);
        }
    }
    EXPECT_GE(switchedAt, 0);
    EXPECT_LE(switchedAt, 240);  // 5 ms at 48 kHz
    EXPECT_EQ(fx.wet, 1.0f);
}

TEST(BeatEffectsTest, RestartThatDoesNotFinishFadingSurvivesToNextBlock) {
    BeatEffects fx(kRate);
    run(fx, Kind::tremolo, 4800, 1, 0.5, 0.0);
    run(fx, Kind::tremolo, 10, 1, 0.5, 0.0, true);
    EXPECT_TRUE(fx.needsRestart);
    EXPECT_GT(fx.wet, 0.0f);
    EXPECT_LT(fx.wet, 1.0f);
    run(fx, Kind::tremolo, 480, 1, 0.5, 0.0);
    EXPECT_FALSE(fx.needsRestart);
    EXPECT_EQ(fx.wet, 1.0f);
}

TEST(BeatEffectsTest, GateGainFollowsCyclePosition) {
    struct Case {
        double cycle;
        float gain;
    };
    for (auto [cycle, gain] : {Case{3.5, 0}, Case{0.47, 0.5f}, Case{1.2, 1}, Case{0.7, 0}, Case{0.97, 0.5f}}) {
        BeatEffects fx(kRate);
        run(fx, Kind::gate, 4800, 1, 1000);  // practically frozen cycle
        std::vector<float> left{0.8f}, right{-0.8f};
        fx.process(left, right, Kind::gate, false, cycle, 1, 1000);
        EXPECT_NEAR(left[0], 0.8f * gain, 1e-5) << cycle;
        EXPECT_NEAR(right[0], -0.8f * gain, 1e-5) << cycle;
    }
}

TEST(BeatEffectsTest, CrushAtFullMixHolds24SamplesOnEightLevels) {
    BeatEffects fx(kRate);
    run(fx, Kind::crush, 4800);
    ASSERT_EQ(fx.wet, 1.0f);
    std::vector<float> left(2400), right(2400);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = -1.0f + 2.0f * i / left.size();
    fx.process(left, right, Kind::crush, false, std::nullopt, 1, 0.5);
    const std::int64_t offset = (fx.holdCount - 2400) % 24;
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i] * 8, std::round(left[i] * 8)) << i;
        if ((offset + static_cast<std::int64_t>(i)) % 24 != 0 && i > 0) {
            EXPECT_EQ(left[i], left[i - 1]) << i;
        }
    }
}

TEST(BeatEffectsTest, PeriodSetsCycleRate) {
    struct Case {
        double period;
        double phaseAfter480;
    };
    // 0 counts as 0.02 s (50 cycles per second), a non-finite period as 2 cycles per second.
    for (auto [period, phase] : {Case{0, 0.5}, Case{-3, 0.5}, Case{kNone, 0.02},
                                 Case{std::numeric_limits<double>::infinity(), 0.02}, Case{0.1, 0.1}}) {
        BeatEffects fx(kRate);
        run(fx, Kind::tremolo, 480, 1, period);
        EXPECT_NEAR(fx.phase, phase, 1e-9) << period;
    }
}

TEST(BeatEffectsTest, CyclePositionLocksPhaseAtBlockStart) {
    BeatEffects fx(kRate);
    run(fx, Kind::tremolo, 4800, 1, 0.5, 0.0);
    std::vector<float> left{1.0f}, right{1.0f};
    fx.process(left, right, Kind::tremolo, false, 7.25, 1, 0.5);  // cos(π/2): half gain
    EXPECT_NEAR(left[0], 0.5f, 1e-6);
    EXPECT_NEAR(fx.phase, 0.25 + 2.0 / kRate, 1e-12);
}

TEST(BeatEffectsTest, AutopanMovesRightThenLeft) {
    BeatEffects fx(kRate);
    run(fx, Kind::autopan, 4800, 1, 1000, 0.0);
    std::vector<float> left{1.0f, 1.0f}, right{1.0f, 1.0f};
    fx.process(left, right, Kind::autopan, false, 0.25, 1, 1000);
    EXPECT_NEAR(left[0], 0.0f, 1e-6);
    EXPECT_NEAR(right[0], 1.0f, 1e-6);
    left = right = {1.0f, 1.0f};
    fx.process(left, right, Kind::autopan, false, 0.75, 1, 1000);
    EXPECT_NEAR(left[0], 1.0f, 1e-6);
    EXPECT_NEAR(right[0], 0.0f, 1e-6);
}

} // namespace
} // namespace marovelle
