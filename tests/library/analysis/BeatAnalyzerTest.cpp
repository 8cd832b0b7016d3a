#include <gtest/gtest.h>

#include "ClickTrack.h"
#include "TempoMaterial.h"
#include "library/analysis/BeatAnalyzer.h"

#include <functional>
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

struct TempoCase {
    const char* name;
    double bpm;
    std::function<std::vector<float>(double sampleRate)> render;
};

void PrintTo(const TempoCase& c, std::ostream* os) { *os << c.name; }

// At the import's analysis rate and at the deck's (the file's) rate.
constexpr double importRate = 22050, deckRate = 44100;

class BeatAnalyzerTempo : public ::testing::TestWithParam<TempoCase> {};

TEST_P(BeatAnalyzerTempo, FindsTheTempoWithinHalfABeatPerMinute) {
    for (const double rate : {importRate, deckRate}) {
        SCOPED_TRACE(rate);
        const auto tempo = estimate(GetParam().render(rate), rate);
        ASSERT_TRUE(tempo.has_value());
        EXPECT_NEAR(*tempo, GetParam().bpm, 0.5);
    }
}

TempoCase drums(const char* name, double bpm, auto&& adjust) {
    test::ClickTrack t;
    t.bpm = bpm;
    adjust(t);
    return {name, bpm, [t](double rate) mutable {
                t.sampleRate = rate;
                return t.render();
            }};
}

const auto plain = [](test::ClickTrack&) {};

TempoCase clicksOnly(const char* name, double bpm) {
    return drums(name, bpm, [](test::ClickTrack& t) {
        t.kickDecay = 0;
        t.hatLevel = 0;
        t.chords = false;
        t.crashLevel = 0;
    });
}

TempoCase material(const char* name, test::TempoMaterial::Kind kind, double bpm, double seconds = 12) {
    return {name, bpm, [=](double rate) {
                return test::TempoMaterial{.kind = kind, .bpm = bpm, .sampleRate = rate, .seconds = seconds}.render();
            }};
}

using Kind = test::TempoMaterial::Kind;

INSTANTIATE_TEST_SUITE_P(
    Tracks, BeatAnalyzerTempo,
    ::testing::Values(
        clicksOnly("Clicks65StayBelow70", 65),  // the half lag is too weak to double it
        clicksOnly("Clicks70", 70),
        drums("Drums100", 100, plain), drums("Drums120NotSixty", 120, plain), drums("Drums124", 124, plain),
        drums("Drums128", 128, plain), drums("Drums140", 140, plain),
        drums("Drums174NotHalf", 174, plain),  // every beat alike: its half scores the same
        drums("Swung100", 100, [](test::ClickTrack& t) { t.swing = 2.0 / 3.0; }),
        // A held chord over a 60 Hz thump: each hop's RMS of the tones outweighed the beat.
        material("Thump110", Kind::thumpUnderChord, 110), material("Thump114", Kind::thumpUnderChord, 114),
        material("Thump118", Kind::thumpUnderChord, 118), material("Thump122", Kind::thumpUnderChord, 122),
        material("Thump126", Kind::thumpUnderChord, 126), material("Thump129", Kind::thumpUnderChord, 129),
        material("PluckedTones98", Kind::pluckedTones, 98), material("ChordOverBeat126", Kind::chordOverBeat, 126),
        material("SwungBass114", Kind::swungBass, 114), material("SparseIntro122", Kind::sparseIntro, 122, 30)),
    [](const auto& info) { return std::string(info.param.name); });

// Kick on 1, clap on 3 and hats between the beats is, sample for sample, a 70 BPM backbeat with
// sixteenth hats; it reads as the half tempo (the benchmark counts that as an octave error).
TEST(BeatAnalyzerTest, AHalfTimePatternReadsAsItsHalfTempo) {
    const TempoCase halfTime = drums("HalfTime140", 140, [](test::ClickTrack& t) { t.halfTime = true; });
    for (const double rate : {importRate, deckRate}) {
        const auto tempo = estimate(halfTime.render(rate), rate);
        ASSERT_TRUE(tempo.has_value());
        EXPECT_NEAR(*tempo, 70, 0.5) << rate;
    }
}

TEST(BeatAnalyzerTest, MaterialWithoutAPulseHasNoTempo) {
    for (const Kind kind : {Kind::pureTone, Kind::lowTone, Kind::whiteNoise, Kind::heldChord, Kind::swellingPad}) {
        for (const double rate : {importRate, deckRate}) {
            const auto samples = test::TempoMaterial{.kind = kind, .sampleRate = rate, .seconds = 12}.render();
            EXPECT_FALSE(estimate(samples, rate)) << int(kind) << " at " << rate;
        }
    }
}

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
