#include "audio/core/CuePreviewVoice.h"
#include "audio/core/TrackAudio.h"

#include "ConstantTrack.h"
#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace marovelle {
namespace {

using Kind = CuePreviewVoice::Command::Kind;

// Decoded audio under the test's control.
struct RawTrack {
    std::vector<std::int16_t> samples;
    std::atomic<std::int64_t> decoded{0};
    std::atomic<int> complete{1};

    explicit RawTrack(std::int64_t frames, std::int16_t value = 10000)
        : samples(static_cast<std::size_t>(2 * frames + 8), value) {
        decoded = frames;
    }
    CuePreviewVoice::Command load(double rate, double seconds = 0, std::uint64_t serial = 1) const {
        CuePreviewVoice::Command c;
        c.kind = Kind::load;
        c.serial = serial;
        c.seconds = seconds;
        c.samples = samples.data();
        c.decoded = &decoded;
        c.complete = &complete;
        c.rate = rate;
        c.frames = static_cast<std::int64_t>(samples.size() / 2 - 4);
        return c;
    }
};

CuePreviewVoice::Command command(Kind kind, double seconds = 0) {
    CuePreviewVoice::Command c;
    c.kind = kind;
    c.seconds = seconds;
    return c;
}

TEST(CuePreviewVoiceTest, KindsFromRaw) {
    EXPECT_EQ(CuePreviewVoice::Command::kindFromRaw(4), Kind::unload);
    EXPECT_EQ(CuePreviewVoice::Command::kindFromRaw(5), std::nullopt);
    EXPECT_EQ(CuePreviewVoice::Command::kindFromRaw(-1), std::nullopt);
}

TEST(CuePreviewVoiceTest, SeekClampsPlayRestartsOnlyAfterTheEndAndRateZeroMeans44100) {
    RawTrack track(1000);
    CuePreviewVoice voice;
    voice.apply(track.load(0, 0.01));
    EXPECT_EQ(voice.rate(), 44100);
    EXPECT_DOUBLE_EQ(voice.head(), 441);
    voice.apply(command(Kind::seek, 100));
    EXPECT_DOUBLE_EQ(voice.head(), 999);
    voice.apply(command(Kind::seek, -3));
    EXPECT_DOUBLE_EQ(voice.head(), 0);

    voice.apply(command(Kind::seek, 500.0 / 44100));
    voice.apply(command(Kind::play));
    EXPECT_DOUBLE_EQ(voice.head(), 500);  // a seek into the middle is kept
    std::vector<float> l(2000), r(2000);
    voice.renderPreview(l.data(), r.data(), 2000, 44100);
    EXPECT_TRUE(voice.ended());
    EXPECT_FALSE(voice.playing());
    voice.apply(command(Kind::play));
    EXPECT_DOUBLE_EQ(voice.head(), 0);  // after the end: from the start
    EXPECT_TRUE(voice.playing());
}

TEST(CuePreviewVoiceTest, GainRampsIn5MsAndLevelMatchesTheSamples) {
    RawTrack track(48000, 10000);
    CuePreviewVoice voice;
    voice.apply(track.load(48000));
    voice.apply(command(Kind::play));
    std::vector<float> l(400, 0), r(400, 0);
    voice.renderPreview(l.data(), r.data(), 400, 48000);
    const float sample = 10000 * 3.4251974e-5f;
    EXPECT_NEAR(l[0], sample / 240, 1e-6);
    EXPECT_NEAR(l[155], sample * 0.65f, 1e-4);  // 0.65 reached after 156 frames
    EXPECT_NEAR(l[399], sample * 0.65f, 1e-6);
    EXPECT_FLOAT_EQ(voice.gain(), 0.65f);
}

TEST(CuePreviewVoiceTest, WaitsAtTheDecodeFrontierUntilMoreIsDecoded) {
    RawTrack track(4800);
    track.decoded = 1000;
    track.complete = 0;
    CuePreviewVoice voice;
    voice.apply(track.load(48000));
    voice.apply(command(Kind::play));
    test::renderVoice(voice, 2000);
    EXPECT_FALSE(voice.ended());
    EXPECT_TRUE(voice.playing());
    EXPECT_NEAR(voice.head(), 998, 1);
    track.decoded = 4800;
    test::renderVoice(voice, 1000);
    EXPECT_GT(voice.head(), 1500);
    EXPECT_FALSE(voice.state().ended);
}

TEST(CuePreviewVoiceTest, RefusedCommandsUseNoSerialAndKeepTheTrackHeld) {
    CuePreviewVoice voice;
    auto track = test::constantTrack();
    ASSERT_TRUE(voice.send(Kind::load, track));
    for (int i = 1; i < CuePreviewVoice::kQueueCapacity; ++i)
        ASSERT_TRUE(voice.send(Kind::play));
    const std::uint64_t last = voice.lastSerial();
    EXPECT_EQ(voice.send(Kind::unload), std::nullopt);
    EXPECT_EQ(voice.lastSerial(), last);
    EXPECT_EQ(voice.retiredCount(), 0u);
    EXPECT_EQ(voice.handedOverTrack(), std::static_pointer_cast<const void>(track));

    test::renderVoice(voice, 64);  // the render applies all 64
    EXPECT_EQ(voice.state().serial, last);
    const auto unload = voice.send(Kind::unload);
    ASSERT_TRUE(unload);
    EXPECT_EQ(*unload, last + 1);
    std::weak_ptr<TrackAudio> weak = track;
    track.reset();
    voice.reap();
    EXPECT_FALSE(weak.expired());  // the render still reads it until the unload is applied
    test::renderVoice(voice, 64);
    voice.reap();
    EXPECT_TRUE(weak.expired());
}

TEST(CuePreviewVoiceTest, RenderStepStaysOffTheAllocator) {
    auto voice = std::make_shared<CuePreviewVoice>();
    auto track = test::constantTrack(48000 * 3, 44100);
    ASSERT_TRUE(voice->send(Kind::load, track));
    ASSERT_TRUE(voice->send(Kind::play));
    std::vector<float> l(512), r(512);
    const auto violations = test::runAsRenderThread([&] {
        for (int block = 0; block < 400; ++block) {
            voice->applyCommands();
            voice->renderPreview(l.data(), r.data(), 512, 48000);
            voice->publishState();
        }
    });
    EXPECT_TRUE(violations.clean());
    EXPECT_TRUE(voice->state().ended);
}

} // namespace
} // namespace marovelle
