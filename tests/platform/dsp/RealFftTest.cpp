#include <gtest/gtest.h>

#include "platform/dsp/RealFft.h"

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace marovelle {
namespace {

TEST(RealFftTest, RejectsOddAndTinySizesAndSharesPlans) {
    EXPECT_EQ(RealFft::forSize(0), nullptr);
    EXPECT_EQ(RealFft::forSize(1), nullptr);
    EXPECT_EQ(RealFft::forSize(1023), nullptr);
    const auto a = RealFft::forSize(1024);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, RealFft::forSize(1024));
    EXPECT_EQ(a->binCount(), 513);
}

TEST(RealFftTest, SineLandsInItsBinWithExpectedMagnitude) {
    const int n = 512;
    const auto fft = RealFft::forSize(n);
    ASSERT_NE(fft, nullptr);
    // Offset the input by one float so it is not FFTW-aligned.
    std::vector<float> storage(n + 1);
    std::span<float> input(storage.data() + 1, n);
    for (int i = 0; i < n; ++i)
        input[i] = 0.25f + std::cos(2.0 * std::numbers::pi * 10 * i / n);
    std::vector<std::complex<float>> bins(fft->binCount());
    ASSERT_TRUE(fft->forward(input, bins));
    std::vector<float> mags(bins.size());
    RealFft::magnitudes(bins, mags);
    EXPECT_NEAR(mags[0], 0.25f * n, 1e-2);
    EXPECT_NEAR(mags[10], n / 2.0f, 1e-2);
    for (size_t k = 1; k < mags.size(); ++k) {
        if (k != 10) {
            EXPECT_LT(mags[k], 1e-2f) << k;
        }
    }
    std::vector<float> power(bins.size());
    RealFft::squaredMagnitudes(bins, power);
    EXPECT_NEAR(power[10], mags[10] * mags[10], 1.0f);
    // The input is left as it was.
    EXPECT_FLOAT_EQ(input[0], 1.25f);
}

TEST(RealFftTest, WrongBufferSizesAreRefused) {
    const auto fft = RealFft::forSize(64);
    std::vector<float> input(63);
    std::vector<std::complex<float>> bins(33, {7, 7});
    EXPECT_FALSE(fft->forward(input, bins));
    input.resize(64);
    EXPECT_FALSE(fft->forward(input, std::span(bins).first(32)));
    EXPECT_EQ(bins[0], std::complex<float>(7, 7));
}

TEST(RealFftTest, ConcurrentPlanningAndExecutionAgree) {
    std::vector<std::thread> threads;
    std::vector<float> peaks(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &peaks] {
            const int n = 256 << (t % 4);
            const auto fft = RealFft::forSize(n);
            std::vector<float> input(n);
            for (int i = 0; i < n; ++i)
                input[i] = float(std::sin(2.0 * std::numbers::pi * 3 * i / n));
            std::vector<std::complex<float>> bins(fft->binCount());
            for (int rep = 0; rep < 50; ++rep)
                fft->forward(input, bins);
            peaks[t] = std::abs(bins[3]) / (n / 2.0f);
        });
    for (auto& th : threads)
        th.join();
    for (float p : peaks)
        EXPECT_NEAR(p, 1.0f, 1e-4f);
}

TEST(RealFftTest, HannWindowIsPeriodic) {
    std::vector<float> w(8);
    RealFft::hannWindow(w);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    EXPECT_FLOAT_EQ(w[4], 1.0f);
    EXPECT_NEAR(w[2], 0.5f, 1e-6f);
    EXPECT_NEAR(w[1], w[7], 1e-6f);
}

}  // namespace
}  // namespace marovelle
