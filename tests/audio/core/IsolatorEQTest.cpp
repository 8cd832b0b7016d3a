#include "audio/core/IsolatorEQ.h"

#include "Signals.h"

#include <gtest/gtest.h>

namespace marovelle {
namespace {

constexpr double kRate = 48000;

// Gain of the EQ for a settled sine: the second half of two seconds, output RMS over input RMS.
double response(double frequency, IsolatorEQ::Gains gains) {
    IsolatorEQ eq(kRate);
    eq.gains = gains;
    auto signal = test::sine(frequency, kRate, 96000);
    const auto input = signal;
    eq.process(signal, gains);
    const auto tail = std::span(signal).subspan(48000);
    return test::rms(tail) / test::rms(std::span(input).subspan(48000));
}

TEST(IsolatorEQTest, GainLaw) {
    struct Case {
        double knob;
        float gain;
    };
    for (auto [knob, gain] : {Case{1, 1.9952623f}, Case{0, 1}, Case{-0.5, 0.25f}, Case{-0.984, 0.000256f},
                              Case{-0.985, 0}, Case{-1, 0}})
        EXPECT_NEAR(IsolatorEQ::gain(knob), gain, 1e-7) << knob;
}

TEST(IsolatorEQTest, CentredKnobsAreFlat) {
    for (double f : {30.0, 250.0, 700.0, 2500.0, 6000.0, 16000.0})
        EXPECT_NEAR(response(f, {1, 1, 1}), 1.0, 1e-3) << f;
}

TEST(IsolatorEQTest, KilledBandIsRemoved) {
    struct Case {
        double frequency;
        IsolatorEQ::Gains gains;
        double maxDecibels;
    };
    // Fourth-order slopes: an octave-plus from both crossovers gives well over 40 dB.
    for (auto [f, gains, limit] : {Case{40, {0, 1, 1}, -55}, Case{12000, {1, 1, 0}, -45}, Case{800, {1, 0, 1}, -25}})
        EXPECT_LT(test::decibels(response(f, gains)), limit) << f;
    // The other bands are untouched by a kill elsewhere.
    EXPECT_NEAR(response(12000, {0, 1, 1}), 1.0, 0.01);
}

TEST(IsolatorEQTest, GainChangeRampsAcrossBlockToExactZero) {
    IsolatorEQ eq(kRate);
    std::vector<float> dc(48000, 1.0f);
    eq.process(dc, {1, 1, 1});
    ASSERT_NEAR(dc.back(), 1.0f, 1e-4);
    std::vector<float> block(256, 1.0f);
    eq.process(block, {0, 0, 0});
    for (std::size_t i = 0; i < block.size(); ++i)
        EXPECT_NEAR(block[i], 1.0 - (i + 1) / 256.0, 1e-4) << i;
    EXPECT_EQ(block.back(), 0.0f);
    EXPECT_EQ(eq.gains, (IsolatorEQ::Gains{0, 0, 0}));
}

} // namespace
} // namespace marovelle
