#include "audio/core/DeckAmbience.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace marovelle {
namespace {

constexpr double kRate = 48000;
constexpr int kWarmUp = 480;  // sends and mixes reach their levels within 5 ms

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(std::size_t n) : l(n), r(n) {}
};

// Runs `signal` through the ambience in blocks of 256 frames.
void run(DeckAmbience& ambience, Stereo& signal, const DeckFXConfiguration& fx) {
    for (std::size_t at = 0; at < signal.l.size(); at += 256) {
        const int n = static_cast<int>(std::min<std::size_t>(256, signal.l.size() - at));
        ambience.process(signal.l.data() + at, signal.r.data() + at, n, fx);
    }
}

DeckFXConfiguration echo(double seconds, double feedback, EchoStyle style = EchoStyle::clean) {
    DeckFXConfiguration fx;
    fx.echoEnabled = true;
    fx.echoAmount = 1;
    fx.echoTime = seconds;
    fx.echoFeedback = feedback;
    fx.echoStyle = style;
    return fx;
}

double energyAround(const std::vector<float>& x, std::size_t at, std::size_t halfWidth = 64) {
    double sum = 0;
    for (std::size_t i = at - halfWidth; i < at + halfWidth; ++i)
        sum += double(x[i]) * x[i];
    return sum;
}

TEST(DeckAmbienceTest, CleanEchoRepeatsOnceAtTheDelayMixedAt55Percent) {
    for (const bool echoOut : {false, true}) {
        DeckAmbience ambience(kRate);
        DeckFXConfiguration fx = echo(0.5, 0);
        fx.echoOut = echoOut;
        Stereo s(kWarmUp + 24000 + 24000 + 100);
        s.l[kWarmUp] = s.r[kWarmUp] = 1;
        run(ambience, s, fx);
        const float wet = echoOut ? 1.0f : 0.55f;
        EXPECT_NEAR(s.l[kWarmUp], 1 - wet, 1e-6) << echoOut;
        EXPECT_NEAR(s.l[kWarmUp + 24000], wet, 1e-6) << echoOut;
        EXPECT_NEAR(s.r[kWarmUp + 24000], wet, 1e-6) << echoOut;
        EXPECT_LT(std::abs(s.l[kWarmUp + 48000]), 1e-6) << echoOut;  // feedback 0: one repeat only
    }
}

TEST(DeckAmbienceTest, FeedbackAndTimeAreLimited) {
    DeckAmbience ambience(kRate);
    Stereo s(256);
    run(ambience, s, echo(20, 0.95));
    EXPECT_EQ(ambience.echo.feedbackTarget, 0.85f);
    EXPECT_EQ(ambience.echo.time, 16 * kRate);
    for (const auto& [decay, used] : {std::pair{10.0, 5.0}, {0.1, 0.3}, {NAN, 2.4}}) {
        DeckFXConfiguration fx;
        fx.reverbAmount = 0.5;
        fx.reverbDecay = decay;
        run(ambience, s, fx);
        EXPECT_EQ(ambience.room.lastDecay, used);
    }
}

TEST(DeckAmbienceTest, TimeChangeCrossfadesOver20msAndASecondChangeWaits) {
    DeckAmbience ambience(kRate);
    Stereo s(256);
    run(ambience, s, echo(0.5, 0.4));
    run(ambience, s, echo(0.25, 0.4));
    EXPECT_EQ(ambience.echo.oldTime, 24000);
    EXPECT_EQ(ambience.echo.time, 12000);
    run(ambience, s, echo(0.1, 0.4));  // 256 frames into a 960-frame crossfade
    EXPECT_EQ(ambience.echo.time, 12000);
    Stereo longer(1024);
    run(ambience, longer, echo(0.1, 0.4));
    run(ambience, s, echo(0.1, 0.4));
    EXPECT_EQ(ambience.echo.time, 4800);
}

TEST(DeckAmbienceTest, PingPongAlternatesTheRepeatsBetweenChannels) {
    DeckAmbience ambience(kRate);
    constexpr std::size_t start = 1200;  // the cross feed glides in over 20 ms
    Stereo s(start + 3 * 4800 + 200);
    s.r[start] = 1;  // right channel only
    run(ambience, s, echo(0.1, 0.8, EchoStyle::pingPong));
    const std::size_t first = start + 4800, second = start + 9600;
    EXPECT_GT(energyAround(s.l, first), 100 * energyAround(s.r, first));
    EXPECT_GT(energyAround(s.r, second), 100 * energyAround(s.l, second));
}

TEST(DeckAmbienceTest, LowCutRemovesTheLowsThatCleanKeeps) {
    auto repeatLevel = [](EchoStyle style) {
        DeckAmbience ambience(kRate);
        DeckFXConfiguration fx = echo(0.05, 0, style);
        fx.echoOut = true;  // only the repeats are heard
        Stereo s(48000);
        const auto tone = test::sine(60, kRate, 24000, 0.5);
        std::copy(tone.begin(), tone.end(), s.l.begin());
        std::copy(tone.begin(), tone.end(), s.r.begin());
        run(ambience, s, fx);
        return test::rms(std::span(s.l).subspan(12000, 9600));
    };
    const double clean = repeatLevel(EchoStyle::clean);
    const double lowCut = repeatLevel(EchoStyle::lowCut);
    EXPECT_NEAR(clean, 0.5 / std::sqrt(2), 0.02);
    EXPECT_LT(test::decibels(lowCut / clean), -10);
}

TEST(DeckAmbienceTest, RoomTailsRingOutOnlyWithTails) {
    for (const bool tails : {true, false}) {
        DeckAmbience ambience(kRate);
        DeckFXConfiguration fx;
        fx.reverbAmount = 1;
        fx.tails = tails;
        Stereo on(9600);
        std::copy_n(test::sine(440, kRate, 9600, 0.5).begin(), 9600, on.l.begin());
        on.r = on.l;
        run(ambience, on, fx);
        fx.reverbAmount = 0;
        Stereo off(4800);
        run(ambience, off, fx);
        const double after = test::rms(std::span(off.l).subspan(480));
        if (tails) {
            EXPECT_GT(after, 1e-3);
            EXPECT_TRUE(ambience.hasTail);
        } else {
            EXPECT_EQ(after, 0.0);  // within 5 ms back to the dry (silent) input
            EXPECT_FALSE(ambience.hasTail);
        }
    }
}

TEST(DeckAmbienceTest, KillReturnsToDryWithin5msAndEmptiesTheLines) {
    DeckAmbience ambience(kRate);
    DeckFXConfiguration fx = echo(0.05, 0.8);
    Stereo s(kWarmUp + 9600);
    s.l[kWarmUp] = s.r[kWarmUp] = 1;
    run(ambience, s, fx);
    EXPECT_TRUE(ambience.isActive());
    ambience.kill();
    Stereo dry(2400);
    std::fill(dry.l.begin(), dry.l.end(), 0.25f);
    std::fill(dry.r.begin(), dry.r.end(), 0.25f);
    fx.echoEnabled = false;
    fx.echoAmount = 0;
    run(ambience, dry, fx);
    for (std::size_t i = 240; i < 2400; ++i)
        ASSERT_EQ(dry.l[i], 0.25f) << i;
    EXPECT_FALSE(ambience.isActive());
    EXPECT_EQ(ambience.echo.left.read(ambience.echo.time), 0.0f);  // nothing from before the kill
}

} // namespace
} // namespace marovelle
