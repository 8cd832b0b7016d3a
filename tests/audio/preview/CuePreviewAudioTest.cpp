#include "audio/preview/CuePreviewAudio.h"

#include "audio/core/ConstantTrack.h"
#include "audio/core/CuePreviewVoice.h"
#include "audio/core/TrackAudio.h"

#include <gtest/gtest.h>

namespace marovelle {
namespace {

using Kind = CuePreviewVoice::Command::Kind;
using test::constantTrack;
using test::renderVoice;

TEST(CuePreviewAudioTest, StopResendsARefusedUnloadBeforeTheTrackIsFreed) {
    auto voice = std::make_shared<CuePreviewVoice>();
    auto track = constantTrack();
    std::weak_ptr<TrackAudio> weak = track;
    CuePreviewAudio audio(voice, track);
    ASSERT_TRUE(audio.load());
    track.reset();
    while (voice->send(Kind::pause)) {
    }
    audio.stop();
    EXPECT_TRUE(audio.isStopped());
    EXPECT_FALSE(audio.play());
    renderVoice(*voice, 64);
    voice->reap();
    EXPECT_FALSE(weak.expired());  // the unload never reached the queue: the render may still read it
    {
        const auto held = weak.lock();
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->isCancelled());
    }

    CuePreviewAudio::finishStop(*voice, weak);
    EXPECT_FALSE(weak.expired());
    renderVoice(*voice, 64);
    CuePreviewAudio::finishStop(*voice, weak);
    EXPECT_TRUE(weak.expired());
}

TEST(CuePreviewAudioTest, PreviewAudioReportsPlayingUntilItsOwnEnd) {
    auto voice = std::make_shared<CuePreviewVoice>();
    auto track = constantTrack(4800, 48000);
    CuePreviewAudio audio(voice, track);
    EXPECT_EQ(audio.currentDevice(), QStringLiteral("app.marovelle.preview-cue"));
    EXPECT_DOUBLE_EQ(audio.duration(), 0.1);
    ASSERT_TRUE(audio.load());
    audio.setVolume(1.7f);
    EXPECT_EQ(voice->volume.load(), 1.0);
    EXPECT_TRUE(audio.play());
    EXPECT_TRUE(audio.isPlaying());  // before the render saw the play
    renderVoice(*voice, 6000);
    EXPECT_TRUE(voice->state().ended);
    EXPECT_FALSE(audio.isPlaying());
    EXPECT_TRUE(audio.play());
    EXPECT_TRUE(audio.isPlaying());  // the end seen belongs to the earlier play
    renderVoice(*voice, 100);
    EXPECT_TRUE(audio.isPlaying());
    EXPECT_NEAR(audio.currentTime(), 100.0 / 48000, 1e-6);
    audio.setCurrentTime(0.05);
    renderVoice(*voice, 10);
    EXPECT_NEAR(audio.currentTime(), 0.05 + 10.0 / 48000, 1e-6);
    audio.pause();
    EXPECT_FALSE(audio.isPlaying());
}

} // namespace
} // namespace marovelle
