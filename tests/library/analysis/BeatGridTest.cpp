#include <gtest/gtest.h>

#include "ClickTrack.h"
#include "library/analysis/BeatGrid.h"

#include <cmath>
#include <limits>

namespace marovelle {
namespace {

std::optional<BeatGrid::Details> detect(const std::vector<float>& mono, double sampleRate, double hint) {
    const std::span<const float> channels[] = {mono};
    return BeatGrid::detectInChannels(std::int64_t(mono.size()), channels, sampleRate, hint);
}

std::optional<BeatGrid::Details> detect(const test::ClickTrack& track, double hint) {
    return detect(track.render(), track.sampleRate, hint);
}

// Distance of two times on a circle of `period` seconds.
double circularDistance(double a, double b, double period) {
    const double d = std::fmod(std::abs(a - b), period);
    return std::min(d, period - d);
}

struct GridCase {
    const char* name;
    test::ClickTrack track;
};

GridCase gridCase(const char* name, double bpm, auto&& adjust) {
    test::ClickTrack t;
    t.bpm = bpm;
    adjust(t);
    return {name, t};
}
const auto plain = [](test::ClickTrack&) {};

class BeatGridTracks : public ::testing::TestWithParam<GridCase> {};

// With the right hint the grid keeps the tempo, sits on the kick's attack and puts the
// first downbeat on the bar's accent (kick entry, chord change, crash).
TEST_P(BeatGridTracks, PlacesTheGridAndTheDownbeat) {
    const test::ClickTrack& track = GetParam().track;
    const auto details = detect(track, track.bpm);
    ASSERT_TRUE(details);
    const BeatGrid::Result& grid = details->result;
    EXPECT_NEAR(grid.bpm, track.bpm, 0.05);
    EXPECT_NEAR(grid.firstBeat, track.firstDownbeat(), 0.005);
    EXPECT_GE(grid.firstBeat, 0.0);
    EXPECT_LT(grid.firstBeat, 240.0 / grid.bpm);
    EXPECT_GT(grid.confidence, 0.3);
    EXPECT_LE(grid.confidence, 1.0);
    EXPECT_GT(grid.downbeatConfidence, 0.3);
    EXPECT_LE(grid.downbeatConfidence, 1.0);
    EXPECT_EQ(details->octave, 1.0);
    EXPECT_FALSE(details->offbeatShift);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, BeatGridTracks,
    ::testing::Values(
        gridCase("Clicks70", 70,
                 [](test::ClickTrack& t) {
                     t.kickDecay = 0;
                     t.hatLevel = 0;
                     t.chords = false;
                 }),
        gridCase("Drums100", 100, plain), gridCase("Drums124", 124, plain), gridCase("Drums128", 128, plain),
        gridCase("Drums140", 140, plain), gridCase("Drums174", 174, plain),
        gridCase("Swung100", 100, [](test::ClickTrack& t) { t.swing = 2.0 / 3.0; }),
        gridCase("HalfTime140", 140, [](test::ClickTrack& t) { t.halfTime = true; }),
        gridCase("HalfTime174", 174, [](test::ClickTrack& t) { t.halfTime = true; }),
        gridCase("OneBeatPickup128", 128,
                 [](test::ClickTrack& t) {
                     t.pickupBeats = 1;
                     t.start = 0.3;
                 }),
        gridCase("ThreeBeatPickup124", 124,
                 [](test::ClickTrack& t) {
                     t.pickupBeats = 3;
                     t.start = 0.1;
                 }),
        gridCase("At8000Hz", 128, [](test::ClickTrack& t) { t.sampleRate = 8000; })),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeatGridTest, RefusesHintsRatesAndLengthsOutsideItsRange) {
    test::ClickTrack track;
    track.bpm = 128;
    track.seconds = 12;
    const auto samples = track.render();
    for (const double hint : {40.0, 400.0, std::numeric_limits<double>::quiet_NaN(), 
                              std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(detect(samples, 44100, hint)) << hint;
    EXPECT_TRUE(detect(samples, 44100, 40.01));
    EXPECT_TRUE(detect(samples, 44100, 399.99));
    EXPECT_FALSE(detect(samples, 7999, 128));
    EXPECT_FALSE(detect(samples, std::numeric_limits<double>::quiet_NaN(), 128));

    // More than four seconds, and more than eight beats of the hint.
    const std::vector<float> fourSeconds(samples.begin(), samples.begin() + 4 * 44100);
    EXPECT_FALSE(detect(fourSeconds, 44100, 180));
    const std::vector<float> justOver(samples.begin(), samples.begin() + 4 * 44100 + 1);
    EXPECT_TRUE(detect(justOver, 44100, 180));
    const std::vector<float> tenSeconds(samples.begin(), samples.begin() + 10 * 44100);
    EXPECT_FALSE(detect(tenSeconds, 44100, 45));  // eight beats take 10.7 s
    EXPECT_TRUE(detect(tenSeconds, 44100, 49));   // 9.8 s
}

TEST(BeatGridTest, AirAloneIsSilence) {
    // Pulses of a quiet 15 kHz tone: the 6 kHz band sees them, the 150 Hz and 1-4 kHz bands stay below 1e-5.
    std::vector<float> samples(44100 * 12, 0.0f);
    const double w = 2.0 * std::numbers::pi * 15000.0 / 44100.0;
    double x = 1.0, y = 0.0;  // a rotating phasor: sin without a library call per sample
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i % 22050 < 4000)
            samples[i] = float(1e-4 * y);
        const double nx = x * std::cos(w) - y * std::sin(w);
        y = x * std::sin(w) + y * std::cos(w);
        x = nx;
    }
    EXPECT_FALSE(detect(samples, 44100, 120));
    for (auto& s : samples)
        s *= 1000.0f;
    EXPECT_TRUE(detect(samples, 44100, 120));
}

TEST(BeatGridTest, CorrectsAThreeQuarterHintAndDoublesAHalfHint) {
    test::ClickTrack track;
    track.bpm = 128;
    const auto samples = track.render();

    const auto right = detect(samples, 44100, 128);
    ASSERT_TRUE(right);
    EXPECT_NEAR(right->result.bpm, 128, 0.05);
    EXPECT_LE(right->tempoRatioScore, 1.25);

    const auto threeQuarters = detect(samples, 44100, 96);
    ASSERT_TRUE(threeQuarters);
    EXPECT_GT(threeQuarters->tempoRatioScore, 1.25);
    EXPECT_NEAR(threeQuarters->result.bpm, 128, 0.05);
    EXPECT_EQ(threeQuarters->octave, 1.0);

    // The kicks between the hinted beats carry as much low onset as those on them.
    const auto half = detect(samples, 44100, 64);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->octave, 2.0);
    EXPECT_GT(half->halfRatio, 0.5);
    EXPECT_NEAR(half->result.bpm, 128, 0.05);
    EXPECT_NEAR(half->result.firstBeat, track.firstDownbeat(), 0.005);
}

TEST(BeatGridTest, MovesAGridLockedOnTheOffBeatsOntoTheKicks) {
    // Plain low kicks on the beats, broadband claps between them: the phase search favours the claps.
    test::ClickTrack track;
    track.bpm = 126;
    track.kickClick = false;
    track.kickSweep = false;
    track.hatLevel = 0;
    track.clapLevel = 0.3;
    const auto details = detect(track, 126);
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->offbeatShift);
    EXPECT_GT(details->offbeatKickRatio, 1.5);
    EXPECT_GT(details->offbeatAirRatio, 1.3);
    EXPECT_LT(circularDistance(details->result.firstBeat, track.firstDownbeat(), track.beat()), 0.01);
}

TEST(BeatGridTest, ChannelsAreMixedToTheirMean) {
    test::ClickTrack track;
    track.bpm = 124;
    track.seconds = 15;
    const auto mono = track.render();
    std::vector<float> left(mono.size()), right(mono.size());
    for (size_t i = 0; i < mono.size(); ++i) {
        left[i] = 1.5f * mono[i];
        right[i] = 0.5f * mono[i];
    }
    const std::span<const float> stereo[] = {left, right};
    const auto mixed = BeatGrid::detectInChannels(std::int64_t(mono.size()), stereo, 44100, 124);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed, detect(mono, 44100, 124));

    // A frame count beyond the shortest channel reads only what is there.
    right.resize(right.size() / 2);
    const std::span<const float> uneven[] = {left, right};
    EXPECT_TRUE(BeatGrid::detectInChannels(std::int64_t(mono.size()), uneven, 44100, 124));
}

TEST(BeatGridTest, TrackAudioEntryMixesSixteenBitStereoAndStopsWhenCancelled) {
    test::ClickTrack track;
    track.bpm = 128;
    track.seconds = 15;
    const auto mono = track.render();
    std::vector<std::int16_t> interleaved(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        const auto v = std::int16_t(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f));
        interleaved[2 * i] = v;
        interleaved[2 * i + 1] = v;
    }
    std::atomic<bool> cancelled = false;
    const auto deck = BeatGrid::detectInTrackAudio(interleaved, std::int64_t(mono.size()) + 1000, 44100, 128,
                                                   &cancelled);
    ASSERT_TRUE(deck);
    const auto reference = detect(mono, 44100, 128);
    ASSERT_TRUE(reference);
    EXPECT_NEAR(deck->result.bpm, reference->result.bpm, 0.01);
    EXPECT_NEAR(deck->result.firstBeat, reference->result.firstBeat, 0.002);

    cancelled = true;
    EXPECT_FALSE(BeatGrid::detectInTrackAudio(interleaved, std::int64_t(mono.size()), 44100, 128, &cancelled));
}

TEST(BeatGridTest, WindowPeakRoundsHalvesAwayAndClipsTheWindow) {
    const std::vector<float> v = {-1, 5, -2, 3, 0, 9};
    EXPECT_EQ(BeatGrid::windowPeak(v, 2.5, 0), 3.0f);   // 2.5 rounds to 3
    EXPECT_EQ(BeatGrid::windowPeak(v, 2.49, 0), 0.0f);  // -2 is lifted to 0
    EXPECT_EQ(BeatGrid::windowPeak(v, 0.0, 1), 5.0f);
    EXPECT_EQ(BeatGrid::windowPeak(v, 6.0, 1), 9.0f);
    EXPECT_EQ(BeatGrid::windowPeak(v, 7.0, 1), 0.0f);
    EXPECT_EQ(BeatGrid::windowPeak(v, -4.0, 2), 0.0f);  // empty window
    EXPECT_EQ(BeatGrid::windowPeak({}, 0.0, 3), 0.0f);
}

TEST(BeatGridTest, InliersKeepAnchorsWithinTheToleranceInOrder) {
    const std::vector<BeatGrid::Anchor> anchors = {{0, 10.0, 1}, {1, 21.5, 1}, {2, 30.0, 2}, {3, 43.0, 1}};
    EXPECT_EQ(BeatGrid::inliers(anchors, 10.0, 10.0, 1.5),
              (std::vector<BeatGrid::Anchor>{{0, 10.0, 1}, {1, 21.5, 1}, {2, 30.0, 2}}));
}

TEST(BeatGridTest, SlotZScores) {
    const auto z = BeatGrid::slotZScores({4, 0, 2, 2}, {2, 1, 1, 0});  // means 2, 0, 2, 0
    EXPECT_DOUBLE_EQ(z[0], 1.0);
    EXPECT_DOUBLE_EQ(z[1], -1.0);
    EXPECT_DOUBLE_EQ(z[2], 1.0);
    EXPECT_DOUBLE_EQ(z[3], -1.0);
    EXPECT_EQ(BeatGrid::slotZScores({3, 3, 3, 3}, {1, 1, 1, 1}), (std::array<double, 4>{}));
}

TEST(BeatGridTest, PhaseScoreFindsThePulseAndPrefersTheEarliestPhase) {
    // Period of 4 frames (60 BPM at 0.25 s frames) with pulses at phase 1.
    std::vector<float> pooled(40, 0.0f);
    for (size_t i = 1; i < pooled.size(); i += 4)
        pooled[i] = 2.0f;
    const auto score = BeatGrid::phaseScore(pooled, 4.0, 60.0, 0.25);
    EXPECT_EQ(score.phase, 4.0);  // phase 1 × factor 4
    EXPECT_FLOAT_EQ(score.best, 2.0f);
    EXPECT_FLOAT_EQ(score.mean, 0.5f);

    const std::vector<float> flat(40, 1.0f);
    EXPECT_EQ(BeatGrid::phaseScore(flat, 4.0, 60.0, 0.25).phase, 0.0);
    EXPECT_EQ(BeatGrid::phaseScore(flat, 4.0, -60.0, 0.25).best, -1.0f);
}

}  // namespace
}  // namespace marovelle
