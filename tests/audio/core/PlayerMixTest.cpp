#include "audio/core/PlayerMix.h"
#include "audio/core/TrackAudio.h"

#include "ConstantTrack.h"
#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace marovelle {
namespace {

using Kind = PlayerVoice::Command::Kind;
constexpr double kRate = 48000;

PlayerVoice::Command command(Kind kind, double value = 0, double seconds = 0) {
    PlayerVoice::Command c;
    c.kind = kind;
    c.value = value;
    c.seconds = seconds;
    return c;
}

// Loads `track` into the mix's first voice at full gain and starts it.
void start(PlayerMix& mix, const std::shared_ptr<TrackAudio>& track, double gain = 1) {
    PlayerVoice::Command load = command(Kind::load, 0, gain);
    load.samples = track->samples();
    load.decoded = track->decoded();
    load.complete = track->complete();
    load.trackRate = track->sampleRate();
    load.frames = track->frameCapacity();
    ASSERT_TRUE(mix.voice(0).sendHandover(load, track));
    ASSERT_TRUE(mix.voice(0).send(command(Kind::play)));
}

// `seconds` of stereo output; returns the left channel.
std::vector<float> render(PlayerMix& mix, double seconds, int channels = 2) {
    const auto frames = std::uint32_t(seconds * kRate);
    std::vector<float> out(std::size_t(frames) * std::size_t(channels));
    mix.render(out.data(), channels, frames, kRate);
    std::vector<float> left(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        left[i] = out[std::size_t(i) * std::size_t(channels)];
    return left;
}

// The constant test track's level after its trip through 16 bits.
const float level = float(TrackAudio::sampleFromFloat(0.5f)) * TrackAudio::inverseSampleScale;

TEST(PlayerMixTest, PlaysAtUnityRateAndGlidesLinearlyToItsTarget) {
    auto mix = std::make_unique<PlayerMix>();
    start(*mix, test::constantTrack(4 * 48000));
    const std::vector<float> opening = render(*mix, 0.01);
    EXPECT_LT(opening[0], 0.1f * level) << "a start glides in";
    EXPECT_FLOAT_EQ(opening.back(), level);

    ASSERT_TRUE(mix->voice(0).send(command(Kind::volume, 0.2, 1.0)));
    const std::vector<float> glide = render(*mix, 1.0);
    for (const double t : {0.25, 0.5, 0.75})
        EXPECT_NEAR(glide[std::size_t(t * kRate)], level * (1 - 0.8 * t), 1e-4) << t;
    EXPECT_NEAR(render(*mix, 0.1).back(), 0.2f * level, 1e-6);
    EXPECT_FLOAT_EQ(mix->voice(0).state().gain, 0.2f);
}

TEST(PlayerMixTest, RateMovesThroughTheTrackAndTheEndIsToldOnce) {
    auto mix = std::make_unique<PlayerMix>();
    start(*mix, test::constantTrack(48000));
    ASSERT_TRUE(mix->voice(0).send(command(Kind::rate, 2.0)));
    const auto played = render(*mix, 0.4);
    EXPECT_NEAR(mix->voice(0).state().position, 0.8, 0.01);
    EXPECT_TRUE(mix->voice(0).state().playing);
    render(*mix, 0.2);
    const PlayerVoice::State ended = mix->voice(0).state();
    EXPECT_FALSE(ended.playing);
    EXPECT_EQ(ended.ends, 1u);
    EXPECT_EQ(ended.endSerial, 3u) << "the end came after the rate change";
    EXPECT_EQ(render(*mix, 0.1).back(), 0.0f);
    EXPECT_EQ(mix->voice(0).state().ends, 1u);

    // Seeking back and playing again makes another end.
    ASSERT_TRUE(mix->voice(0).send(command(Kind::seek, 0.9)));
    ASSERT_TRUE(mix->voice(0).send(command(Kind::play)));
    render(*mix, 0.1);
    EXPECT_EQ(mix->voice(0).state().ends, 2u);
    EXPECT_EQ(mix->voice(0).state().endSerial, 5u);
}

TEST(PlayerMixTest, WaitsForDecodingInsteadOfEnding) {
    std::vector<std::int16_t> samples(2 * 48000 + 8, 10000);
    std::atomic<std::int64_t> decoded{4800};
    std::atomic<int> complete{0};
    PlayerMix mix;
    PlayerVoice::Command load = command(Kind::load, 0, 1);
    load.samples = samples.data();
    load.decoded = &decoded;
    load.complete = &complete;
    load.trackRate = kRate;
    load.frames = 48000;
    ASSERT_TRUE(mix.voice(0).send(load));
    ASSERT_TRUE(mix.voice(0).send(command(Kind::play)));
    render(mix, 0.5);
    EXPECT_TRUE(mix.voice(0).state().playing);
    EXPECT_NEAR(mix.voice(0).state().position, 0.1, 0.001);
    decoded = 48000;
    render(mix, 0.3);
    EXPECT_NEAR(mix.voice(0).state().position, 0.4, 0.001);
    EXPECT_EQ(mix.voice(0).state().ends, 0u);
}

TEST(PlayerMixTest, ChannelLayouts) {
    struct Case {
        int channels;
        std::vector<float> expected;  // one frame
    } cases[] = {
        {1, {level}},
        {2, {level, level}},
        {4, {level, level, 0, 0}},
    };
    for (const Case& c : cases) {
        auto mix = std::make_unique<PlayerMix>();
        start(*mix, test::constantTrack(48000));
        std::vector<float> out(std::size_t(2000 * c.channels), 9.0f);
        mix->render(out.data(), c.channels, 2000, kRate);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR(out[std::size_t(1999 * c.channels + ch)], c.expected[std::size_t(ch)], 1e-6) << c.channels;
    }
}

TEST(PlayerMixTest, RenderNeverAllocatesOrLocks) {
    auto mix = std::make_unique<PlayerMix>();
    auto first = test::constantTrack(48000 * 3, 44100);
    auto second = test::constantTrack(48000 * 3, 48000);
    start(*mix, first);
    // Control traffic is prepared outside the guarded thread: a mix from one voice to the next.
    PlayerVoice::Command load = command(Kind::load, 0, 0);
    load.samples = second->samples();
    load.decoded = second->decoded();
    load.complete = second->complete();
    load.trackRate = second->sampleRate();
    load.frames = second->frameCapacity();
    ASSERT_TRUE(mix->voice(1).sendHandover(load, second));
    for (const auto& c : {command(Kind::play), command(Kind::volume, 0.9, 1.5), command(Kind::rate, 1.08),
                          command(Kind::seek, 0.5), command(Kind::pause), command(Kind::play)})
        ASSERT_TRUE(mix->voice(1).send(c));
    ASSERT_TRUE(mix->voice(0).send(command(Kind::volume, 0, 1.5)));
    std::vector<float> out(256 * 2);
    const test::RealtimeViolations violations = test::runAsRenderThread([&] {
        for (int block = 0; block < 2 * 48000 / 256; ++block)
            mix->render(out.data(), 2, 256, kRate);
    });
    EXPECT_TRUE(violations.clean()) << violations.allocations << " " << violations.deallocations << " "
                                    << violations.waits;
    EXPECT_FLOAT_EQ(mix->voice(0).state().gain, 0.0f);
    EXPECT_FLOAT_EQ(mix->voice(1).state().gain, 0.9f);
    EXPECT_TRUE(mix->voice(1).state().playing);
}

}  // namespace
}  // namespace marovelle
