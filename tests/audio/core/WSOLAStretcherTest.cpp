#include "audio/core/WSOLAStretcher.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace marovelle {
namespace {

using Economy = WSOLAStretcher::Economy;

struct Stretched {
    std::vector<float> left, right;
    std::vector<double> positions;
};

// The render core's loop: drain, feed what is asked for, make a segment, until enough output.
Stretched stretch(WSOLAStretcher& s, const std::vector<float>& left, const std::vector<float>& right,
                  const std::vector<double>& positions, std::size_t frames) {
    Stretched out{std::vector<float>(frames), std::vector<float>(frames), std::vector<double>(frames)};
    std::size_t read = 0, written = 0;
    while (written < frames) {
        written += s.drain(std::span(out.left).subspan(written), std::span(out.right).subspan(written),
                           std::span(out.positions).subspan(written));
        if (written == frames)
            break;
        const int wanted = std::min<int>(s.inputWanted(), static_cast<int>(left.size() - read));
        for (int i = 0; i < wanted; ++i, ++read) {
            s.inputL[s.inputCount + i] = left[read];
            s.inputR[s.inputCount + i] = right[read];
            s.inputPosition[s.inputCount + i] = positions[read];
        }
        s.commitInput(wanted);
        if (!s.produceSegment())
            break;
    }
    out.left.resize(written);
    out.right.resize(written);
    out.positions.resize(written);
    return out;
}

std::vector<double> indices(std::size_t frames) {
    std::vector<double> p(frames);
    for (std::size_t i = 0; i < frames; ++i)
        p[i] = static_cast<double>(i);
    return p;
}

TEST(WSOLAStretcherTest, SizesFollowSampleRate) {
    struct Case {
        double rate;
        int sequence, overlap, seek;
    };
    for (auto [rate, sequence, overlap, seek] : {Case{44100, 1764, 441, 1058}, Case{48000, 1920, 480, 1151},
                                                 Case{96000, 3840, 960, 2303}, Case{192000, 7680, 1920, 4606}}) {
        WSOLAStretcher s(rate);
        EXPECT_EQ(s.sequence, sequence);
        EXPECT_EQ(s.overlap, overlap);
        EXPECT_EQ(s.seek, seek);
        EXPECT_EQ(s.inputCapacity, 4 * sequence + 2 * seek);
        EXPECT_EQ(s.outputCapacity, 2 * sequence + 8192);
    }
    EXPECT_EQ(WSOLAStretcher::economyFromRaw(2), Economy::natural);
    EXPECT_EQ(WSOLAStretcher::economyFromRaw(3), std::nullopt);
}

TEST(WSOLAStretcherTest, RatioOneReproducesInputAlsoAfterReset) {
    WSOLAStretcher s(48000);
    const auto left = test::sine(331, 48000, 40000);
    const auto right = test::sine(517, 48000, 40000, 0.5);
    const auto positions = indices(40000);
    for (Economy economy : {Economy::full, Economy::coarse, Economy::natural}) {
        s.reset();
        s.economy = economy;
        const auto out = stretch(s, left, right, positions, 30000);
        ASSERT_EQ(out.left.size(), 30000u);
        EXPECT_TRUE(std::equal(out.left.begin(), out.left.end(), left.begin()));
        EXPECT_TRUE(std::equal(out.right.begin(), out.right.end(), right.begin()));
        EXPECT_TRUE(std::equal(out.positions.begin(), out.positions.end(), positions.begin()));
    }
}

TEST(WSOLAStretcherTest, TooLittleInputChangesNothing) {
    WSOLAStretcher s(48000);
    s.ratio = 1.08;
    const int needed = s.requiredInput();
    EXPECT_EQ(needed, 575 + 1920 + 2);  // ⌈0⌉ + seek/2 + max(⌈1.08 × 1440⌉, sequence) + 2
    s.commitInput(needed - 1);
    EXPECT_FALSE(s.produceSegment());
    EXPECT_EQ(s.inputCount, needed - 1);
    EXPECT_EQ(s.outputEnd, 0);
    EXPECT_FALSE(s.hasMid);
    s.commitInput(1);
    EXPECT_TRUE(s.produceSegment());
    EXPECT_EQ(s.outputEnd, s.hop());
}

TEST(WSOLAStretcherTest, PositionJumpIsAStepNotARamp) {
    WSOLAStretcher s(48000);
    s.ratio = 1.08;
    auto positions = indices(20000);
    for (std::size_t i = 6000; i < positions.size(); ++i)
        positions[i] += 4000;  // a loop or seek inside the input
    const auto audio = test::sine(200, 48000, 20000);
    const auto out = stretch(s, audio, audio, positions, 12000);
    EXPECT_TRUE(std::none_of(out.positions.begin(), out.positions.end(),
                             [](double p) { return p > 6000 && p < 9999; }));
    EXPECT_TRUE(std::any_of(out.positions.begin(), out.positions.end(), [](double p) { return p > 10000; }));
}

TEST(WSOLAStretcherTest, NaturalEconomySkipsOnlyWhenLeavingTheWindow) {
    WSOLAStretcher s(48000);
    s.ratio = 1.05;
    s.economy = Economy::natural;
    std::vector<float> ramp(60000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 60000.0f;
    const auto out = stretch(s, ramp, ramp, indices(ramp.size()), 40000);
    const auto first = std::mismatch(out.left.begin(), out.left.end(), ramp.begin()).first - out.left.begin();
    // Each segment drifts 72 frames behind the ideal position; the window is ±575 frames.
    EXPECT_LT(first % s.hop(), s.overlap);  // inside a cross-fade, not within a segment
    EXPECT_GE(first, 8 * s.hop());
    EXPECT_LT(first, 12 * s.hop());
}

TEST(WSOLAStretcherTest, StretchedSineStaysSmooth) {
    for (double ratio : {0.92, 1.08}) {
        for (Economy economy : {Economy::full, Economy::coarse}) {
            WSOLAStretcher s(48000);
            s.ratio = ratio;
            s.economy = economy;
            const auto audio = test::sine(440, 48000, 96000);
            const auto out = stretch(s, audio, audio, indices(audio.size()), 48000);
            float largestStep = 0;
            for (std::size_t i = 1; i < out.left.size(); ++i)
                largestStep = std::max(largestStep, std::abs(out.left[i] - out.left[i - 1]));
            // A 440 Hz sine of 1 moves at most 0.058 per sample.
            EXPECT_LT(largestStep, 0.07f) << ratio;
            EXPECT_NEAR(out.positions.back(), ratio * (out.positions.size() - 1), 2.0) << ratio;
        }
    }
}

TEST(WSOLAStretcherTest, DrumHitIsPlacedAtItsIdealTimeOnce) {
    for (double ratio : {0.92, 1.08}) {
        constexpr std::size_t hit = 30011;
        std::vector<float> audio(80000, 0.0f);
        for (std::size_t i = 0; i < 3000; ++i)
            audio[hit + i] = static_cast<float>(0.8 * std::exp(-double(i) / 600) * std::sin(0.15 * i + 1));
        WSOLAStretcher s(48000);
        s.ratio = ratio;
        const auto out = stretch(s, audio, audio, indices(audio.size()), 50000);
        std::vector<std::size_t> onsets;
        std::size_t quiet = 1000;
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            if (std::abs(out.left[i]) > 0.05f && quiet >= 200)
                onsets.push_back(i);
            quiet = std::abs(out.left[i]) < 1e-3f ? quiet + 1 : 0;
        }
        ASSERT_EQ(onsets.size(), 1u) << ratio;
        // The frame that plays the onset is labelled with the onset's source position.
        EXPECT_NEAR(out.positions[onsets[0]], double(hit), 48.0) << ratio;
        EXPECT_NEAR(double(onsets[0]), hit / ratio, 48.0) << ratio;
    }
}

} // namespace
} // namespace marovelle
