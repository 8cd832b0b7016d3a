#include "audio/engine/DJSampler.h"

#include "audio/engine/DJEngine.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace marovelle {
namespace {

TEST(DJSamplerTest, SoundsArePadsOfFixedLengthWithTheDelayedRightChannelAndNeverChange) {
    const auto sounds = DJSampler::makeSounds();
    const struct {
        const char* id;
        std::size_t frames;
    } pads[] = {{"horn", 57330},  {"siren", 88200}, {"laser", 19845},  {"kick", 22050},
                {"clap", 17640},  {"snare", 15434}, {"riser", 132300}, {"drop", 52920}};
    ASSERT_EQ(sounds.size(), 8u);
    const auto again = DJSampler::makeSounds();
    for (std::size_t pad = 0; pad < 8; ++pad) {
        const DJSampler::Sound& sound = sounds[pad];
        EXPECT_EQ(sound.id, QString::fromLatin1(pads[pad].id));
        ASSERT_EQ(sound.left.size(), pads[pad].frames) << pads[pad].id;
        ASSERT_EQ(sound.right.size(), sound.left.size());
        for (std::size_t i = 0; i < sound.left.size(); ++i) {
            const double delayed = i < 240 ? 0.0 : sound.left[i - 240];
            ASSERT_NEAR(sound.right[i], 0.85 * sound.left[i] + 0.15 * delayed, 1e-6) << pads[pad].id << i;
            ASSERT_LE(std::abs(sound.left[i]), 1.0f);
        }
        EXPECT_GT(*std::max_element(sound.left.begin(), sound.left.end()), 0.1f) << pads[pad].id;
        // Seeded noise: a second build is the same to the bit.
        EXPECT_EQ(std::memcmp(sound.left.data(), again[pad].left.data(), sound.left.size() * sizeof(float)), 0);
    }
    EXPECT_EQ(sounds[2].color.dark, sounds[2].color.light);
    EXPECT_EQ(sounds[1].color.system, QStringLiteral("red"));

    // The horn's three blasts: quiet in the gaps, then a fade over its last 0.3 s.
    EXPECT_EQ(DJSampler::hornSample(0.25), 0.0);
    EXPECT_EQ(DJSampler::hornSample(0.55), 0.0);
    EXPECT_EQ(DJSampler::hornSample(1.3), 0.0);
    EXPECT_NE(DJSampler::hornSample(0.4), 0.0);
    // The clap's noise is centred and fills its range.
    const auto& clap = sounds[4].left;
    EXPECT_GT(*std::max_element(clap.begin(), clap.begin() + 200), 0.3f);
    EXPECT_LT(*std::min_element(clap.begin(), clap.begin() + 200), -0.3f);
}

class SamplerEngineTest : public ::testing::Test {
protected:
    SamplerEngineTest() {
        options.offline = true;
        options.sampleRate = 48000;
    }
    BackgroundWork work;
    ManualClock clock;
    DJEngine::Options options;
};

TEST_F(SamplerEngineTest, TriggersTakeTheVoicesInTurnOnlyWhileTheEngineRuns) {
    DJEngine engine(work, clock, options);
    DJSampler& sampler = *engine.sampler();
    ASSERT_EQ(sampler.sounds().size(), 8u);

    sampler.playPad(3);
    EXPECT_EQ(sampler.lastPlayed(), std::nullopt) << "a stopped engine plays nothing";
    EXPECT_EQ(sampler.nextPlayer(), 0);

    ASSERT_TRUE(engine.start());
    for (int pad : {0, 1, 2, 3, 4})
        sampler.playPad(pad);
    sampler.playPad(8);
    sampler.playPad(-1);
    EXPECT_EQ(sampler.nextPlayer(), 1);
    EXPECT_EQ(sampler.playingVoices().size(), 4u);
    EXPECT_EQ(sampler.lastPlayed(), std::optional(QStringLiteral("clap")));

    // The fifth cut the horn on voice 0 for the clap; after 0.75 s only the 2-second siren sounds.
    engine.renderOffline(12000);
    engine.tick();
    EXPECT_EQ(sampler.playingVoices().size(), 4u);
    engine.renderOffline(24000);
    engine.tick();
    EXPECT_EQ(sampler.playingVoices().size(), 1u);
    EXPECT_TRUE(sampler.playingVoices().contains(1));
    engine.renderOffline(96000);
    engine.tick();
    EXPECT_TRUE(sampler.playingVoices().empty());
}

TEST_F(SamplerEngineTest, ThePadMarkClearsAQuarterSecondAfterTheTriggerThatSetIt) {
    DJEngine engine(work, clock, options);
    DJSampler& sampler = *engine.sampler();
    ASSERT_TRUE(engine.start());
    sampler.playPad(3);
    clock.advance(100);
    sampler.playPad(3);
    clock.advance(150);
    EXPECT_EQ(sampler.lastPlayed(), std::nullopt) << "the first trigger's timer found the same id";
    sampler.playPad(2);
    clock.advance(100);  // the second kick's timer finds the laser and leaves it
    EXPECT_EQ(sampler.lastPlayed(), std::optional(QStringLiteral("laser")));
    clock.advance(150);
    EXPECT_EQ(sampler.lastPlayed(), std::nullopt);
}

TEST_F(SamplerEngineTest, HooksTakeTriggersOverAndHearEveryLevel) {
    DJEngine engine(work, clock, options);
    DJSampler& sampler = *engine.sampler();
    ASSERT_TRUE(engine.start());
    EXPECT_FLOAT_EQ(float(sampler.voices().gain.load()), 0.675f);

    QStringList offered;
    bool takeOver = true;
    sampler.offerTrigger = [&](const QString& id) {
        offered << id;
        return takeOver;
    };
    std::vector<double> levels;
    sampler.offerVolume = [&](double v) { levels.push_back(v); };
    sampler.playPad(6);
    EXPECT_EQ(offered, QStringList{QStringLiteral("riser")});
    EXPECT_EQ(sampler.lastPlayed(), std::nullopt);
    EXPECT_TRUE(sampler.playingVoices().empty());
    takeOver = false;
    sampler.localPlaybackAllowed = [] { return false; };
    sampler.playPad(6);
    EXPECT_EQ(sampler.lastPlayed(), std::nullopt) << "a streaming preview holds the audio";
    sampler.localPlaybackAllowed = {};
    sampler.playPad(6);
    EXPECT_EQ(sampler.lastPlayed(), std::optional(QStringLiteral("riser")));

    sampler.setVolume(0.5);
    EXPECT_EQ(levels, std::vector<double>{0.5});
    EXPECT_FLOAT_EQ(float(sampler.voices().gain.load()), 0.45f);
}

TEST_F(SamplerEngineTest, APadSoundsOnTheMasterAtTheEngineRate) {
    DJEngine engine(work, clock, options);
    ASSERT_TRUE(engine.start());
    engine.sampler()->playPad(3);  // kick, 0.5 s at 44.1 kHz
    const auto out = engine.renderOffline(48000);
    double peak = 0;
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < out.size(); i += 2)
        if (std::abs(out[i]) > 1e-4) {
            peak = std::max(peak, double(std::abs(out[i])));
            lastLoud = i / 2;
        }
    EXPECT_GT(peak, 0.4);
    // Played at its own speed: half a second of the engine's frames, plus the limiter's look-ahead.
    EXPECT_NEAR(double(lastLoud), 24000 + 192, 400);
}

} // namespace
} // namespace marovelle
