#include <gtest/gtest.h>

#include "ClickTrack.h"
#include "library/analysis/BeatAnalyzer.h"

#include <limits>

namespace marovelle {
namespace {

std::optional<double> estimate(const std::vector<float>& samples, double sampleRate, size_t count = SIZE_MAX) {
    BeatAnalyzer analyzer(sampleRate);
    count = std::min(count, samples.size());
    for (size_t i = 0; i < count; ++i)
        analyzer.process(samples[i]);
    return analyzer.estimateTempo();
}

test::ClickTrack clicksOnly(double bpm) {
    test::ClickTrack t;
    t.bpm = bpm;
    t.kickDecay = 0;
    t.hatLevel = 0;
    t.chords = false;
    t.crashLevel = 0;
    return t;
}

struct TempoCase {
    const char* name;
    test::ClickTrack track;
};

class BeatAnalyzerTempo : public ::testing::TestWithParam<TempoCase> {};

TEST_P(BeatAnalyzerTempo, FindsTheTempoWithinHalfABeatPerMinute) {
    test::ClickTrack track = GetParam().track;
    track.sampleRate = 22050;  // the import's analysis rate
    const auto tempo = estimate(track.render(), track.sampleRate);
    ASSERT_TRUE(tempo.has_value());
    EXPECT_NEAR(*tempo, track.bpm, 0.5);
}

TempoCase tempoCase(const char* name, double bpm, auto&& adjust) {
    test::ClickTrack t;
    t.bpm = bpm;
    adjust(t);
    return {name, t};
}

const auto plain = [](test::ClickTrack&) {};

INSTANTIATE_TEST_SUITE_P(
    Tracks, BeatAnalyzerTempo,
    ::testing::Values(
        TempoCase{"Clicks65StayBelow70", clicksOnly(65)},  // the half lag is too weak to double it
        TempoCase{"Clicks70", clicksOnly(70)},
        tempoCase("Drums100", 100, plain), tempoCase("Drums120NotSixty", 120, plain),
        tempoCase("Drums124", 124, plain), tempoCase("Drums128", 128, plain), tempoCase("Drums140", 140, plain),
        tempoCase("Drums174", 174, plain),
        tempoCase("Swung100", 100, [](test::ClickTrack& t) { t.swing = 2.0 / 3.0; }),
        tempoCase("HalfTime140", 140, [](test::ClickTrack& t) { t.halfTime = true; })),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeatAnalyzerTest, HopIsAThreeHundredthOfASecondButAtLeast32Samples) {
    EXPECT_EQ(BeatAnalyzer(22050).hop(), 73);
    EXPECT_EQ(BeatAnalyzer(44100).hop(), 147);
    EXPECT_EQ(BeatAnalyzer(8000).hop(), 32);
}

TEST(BeatAnalyzerTest, NeedsMoreThanEightSecondsOfCompleteHops) {
    // 8000 Hz: 32-sample hops, 250 per second, so 2000 hops are exactly eight seconds.
    test::ClickTrack track;
    track.bpm = 120;
    track.sampleRate = 8000;
    track.seconds = 9;
    const auto samples = track.render();
    EXPECT_FALSE(estimate(samples, 8000, 2000 * 32));
    EXPECT_FALSE(estimate(samples, 8000, 2000 * 32 + 31));  // an incomplete hop does not count
    const auto tempo = estimate(samples, 8000, 2001 * 32);
    ASSERT_TRUE(tempo);
    EXPECT_NEAR(*tempo, 120, 1.0);
}

TEST(BeatAnalyzerTest, SilenceAndAConstantSignalHaveNoTempo) {
    EXPECT_FALSE(estimate(std::vector<float>(22050 * 20, 0.0f), 22050));
    EXPECT_FALSE(estimate(std::vector<float>(22050 * 20, 0.5f), 22050));
}

TEST(BeatAnalyzerTest, SamplesThatAreNotFiniteCountAsZero) {
    test::ClickTrack track;
    track.bpm = 128;
    track.sampleRate = 22050;
    track.seconds = 15;
    auto zeroed = track.render();
    auto poisoned = zeroed;
    for (size_t i = 1000; i < zeroed.size(); i += 997) {
        zeroed[i] = 0.0f;
        poisoned[i] = (i / 997) % 2 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
    }
    BeatAnalyzer a(22050), b(22050);
    for (size_t i = 0; i < zeroed.size(); ++i) {
        a.process(zeroed[i]);
        b.process(poisoned[i]);
    }
    EXPECT_EQ(a.fullEnvelope(), b.fullEnvelope());
    EXPECT_EQ(a.lowEnvelope(), b.lowEnvelope());
    EXPECT_EQ(a.highEnvelope(), b.highEnvelope());
    const auto tempo = b.estimateTempo();
    ASSERT_TRUE(tempo);
    EXPECT_EQ(tempo, a.estimateTempo());
    EXPECT_NEAR(*tempo, 128, 0.5);
}

}  // namespace
}  // namespace marovelle
