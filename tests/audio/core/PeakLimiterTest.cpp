#include "audio/core/PeakLimiter.h"

#include "audio/core/LevelBox.h"
#include "audio/core/MeterLevels.h"

#include "RealtimeGuard.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace marovelle {
namespace {

float peakOf(const std::vector<float>& v, std::size_t from = 0, std::size_t to = std::string::npos) {
    float peak = 0;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i)
        peak = std::max(peak, std::abs(v[i]));
    return peak;
}

TEST(PeakLimiterTest, QuietSignalPassesUnchangedOneLookAheadLater) {
    PeakLimiter limiter(48000);
    EXPECT_EQ(limiter.latencyFrames(), 192);  // 4 ms
    EXPECT_DOUBLE_EQ(limiter.latency(), 0.004);

    std::vector<float> left = test::sine(440, 48000, 4000, 0.9), right = test::sine(660, 48000, 4000, 0.5);
    const std::vector<float> inL = left, inR = right;
    // Odd block lengths: the delay line carries across calls.
    for (int offset = 0, block = 1; offset < 4000; offset += block, block = block * 3 % 997 + 1)
        limiter.process(left.data() + offset, right.data() + offset, std::min(block, 4000 - offset));
    for (int i = 0; i < 4000; ++i) {
        const float wantL = i < 192 ? 0.0f : inL[std::size_t(i - 192)];
        const float wantR = i < 192 ? 0.0f : inR[std::size_t(i - 192)];
        ASSERT_FLOAT_EQ(left[std::size_t(i)], wantL) << i;
        ASSERT_FLOAT_EQ(right[std::size_t(i)], wantR) << i;
    }
    EXPECT_FLOAT_EQ(limiter.currentGain(), 1.0f);
}

TEST(PeakLimiterTest, NothingPassesAboveTheCeilingAndTheGainRecoversOverTheDecay) {
    const double rate = 44100;
    PeakLimiter limiter(rate);
    const std::size_t quiet = 4410, loud = 22050, after = 44100;
    // Quiet, then a sudden burst four times over full scale (a step the limiter must see
    // coming), then quiet again.
    std::vector<float> left = test::sine(100, rate, quiet + loud + after, 0.25);
    for (std::size_t i = quiet; i < quiet + loud; ++i)
        left[i] *= 16;
    std::vector<float> right(left.size());
    std::transform(left.begin(), left.end(), right.begin(), [](float s) { return -s; });
    limiter.process(left.data(), right.data(), int(left.size()));

    EXPECT_LE(peakOf(left), PeakLimiter::kCeiling + 1e-6f);
    EXPECT_LE(peakOf(right), PeakLimiter::kCeiling + 1e-6f);
    // Held down while the burst lasts: its peaks reach the ceiling.
    const std::size_t lag = std::size_t(limiter.latencyFrames());
    EXPECT_NEAR(peakOf(left, quiet + lag + 4410, quiet + lag + loud), PeakLimiter::kCeiling, 0.01);
    // After the burst the gain climbs back with the 60 ms time constant: about 1 − 0.75/e
    // one decay time after the burst has passed, and all the way within half a second.
    const std::size_t end = quiet + loud + lag;
    const std::size_t oneDecay = end + std::size_t(PeakLimiter::kDecay * rate) + lag;
    const float shortly = peakOf(left, oneDecay - 441, oneDecay + 441) / 0.25f;
    EXPECT_NEAR(shortly, 1 - 0.75 * std::exp(-1.0), 0.06);
    EXPECT_NEAR(peakOf(left, end + 22050, left.size()) / 0.25f, 1.0, 0.01);
}

TEST(PeakLimiterTest, OneChannelInPlacePreGainAndNonFiniteInput) {
    PeakLimiter limiter(48000, 6.0);
    std::vector<float> mono(1000, 0.25f);
    mono[10] = std::numeric_limits<float>::quiet_NaN();
    mono[11] = std::numeric_limits<float>::infinity();
    limiter.process(mono.data(), mono.data(), 1000);
    EXPECT_EQ(mono[192 + 10], 0.0f);
    EXPECT_EQ(mono[192 + 11], 0.0f);
    EXPECT_NEAR(mono[999], 0.25f * std::pow(10.0f, 6.0f / 20), 1e-5);

    limiter.reset();
    std::vector<float> again(300, 0.1f);
    limiter.process(again.data(), again.data(), 300);
    EXPECT_EQ(again[191], 0.0f);  // reset forgot the earlier signal
}

TEST(PeakLimiterTest, LatencyIsClampedForTheAlignmentsAfterIt) {
    const struct {
        double in, out;
    } cases[] = {{-1, 0},    {0, 0},       {0.004, 0.004}, {0.0499, 0.0499},
                 {0.05, 0.05}, {3, 0.05}, {std::nan(""), 0.05}, {std::numeric_limits<double>::infinity(), 0.05}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PeakLimiter::clampedLatency(c.in), c.out) << c.in;
    // An implausible rate falls back rather than sizing a line from it.
    EXPECT_EQ(PeakLimiter(std::nan("")).latencyFrames(), 176);
}

TEST(PeakLimiterTest, ProcessingAndMeteringStayOffTheAllocatorAndLocks) {
    PeakLimiter limiter(48000);
    LevelBox levels;
    std::vector<float> l = test::sine(50, 48000, 1024, 3), r = l;
    const auto violations = test::runAsRenderThread([&] {
        for (int block = 0; block < 64; ++block) {
            limiter.process(l.data(), r.data(), 1024);
            levels.raise(bufferMeterLevels(l.data(), r.data(), 1024));
        }
    });
    EXPECT_TRUE(violations.clean());
    const auto [left, right] = levels.take();
    EXPECT_GT(left, 0.9f);
    EXPECT_EQ(left, right);
    EXPECT_EQ(levels.take(), std::make_pair(0.0f, 0.0f));  // taking empties the hold
}

TEST(MeterLevelsTest, RootMeanSquareOfEveryOtherSampleScaledAndCapped) {
    const std::vector<float> alternating = {0.3f, 9.0f, 0.3f, 9.0f};  // only the even samples count
    const std::vector<float> loud(8, 0.9f);
    const std::vector<float> odd = {0.2f, 0.0f, 0.2f};
    const std::vector<float> broken = {std::numeric_limits<float>::infinity(), 0, 0, 0};
    const struct {
        const std::vector<float>* samples;
        float expected;
    } cases[] = {{&alternating, 0.66f}, {&loud, 1.0f}, {&odd, 0.44f}, {&broken, 0.0f}};
    for (const auto& c : cases) {
        const auto [l, r] = bufferMeterLevels(c.samples->data(), nullptr, int(c.samples->size()));
        EXPECT_NEAR(l, c.expected, 1e-5);
        EXPECT_EQ(l, r);
    }
    EXPECT_EQ(bufferMeterLevels(nullptr, nullptr, 10), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(bufferMeterLevels(loud.data(), loud.data(), 0), std::make_pair(0.0f, 0.0f));
}

} // namespace
} // namespace marovelle
