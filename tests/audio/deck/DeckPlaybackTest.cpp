// The deck against the real render core, heard through the engine's offline render: clicks on
// every beat say where the playhead really is.
#include <gtest/gtest.h>

#include <cmath>

#include "DeckFixture.h"
#include "audio/core/RealtimeGuard.h"
#include "audio/deck/DeckSync.h"

namespace marovelle {
namespace {

class DeckPlaybackTest : public test::DeckFixture {
protected:
    // The first click at or after `from` frames into a render.
    static std::optional<std::int64_t> firstClick(const std::vector<float>& out, std::int64_t from = 0) {
        for (const std::int64_t start : test::clickStarts(out))
            if (start >= from)
                return start;
        return std::nullopt;
    }
};

TEST_F(DeckPlaybackTest, AHotCueStartsWhereItWasSetAndTheClickFollowsOnTheBeat) {
    prefer([](DeckSettings& s) {
        s.quantize = false;
        s.autoHotCues = false;
    });
    ASSERT_EQ(load(*a, clickTrack(120)), true);
    a->seek(10.4);  // 0.1 s before the click of beat 21
    a->hotCue(0);
    ASSERT_EQ(a->state().hotCues()[0], 10.4);

    a->seek(3.0);
    play(0.05);
    a->hotCue(0);  // jumps there and plays
    ASSERT_TRUE(a->isPlaying());
    const auto out = play(1.0);
    const auto click = firstClick(out);
    ASSERT_TRUE(click);
    EXPECT_NEAR(double(*click), 0.1 * rate, 2) << "the click 0.1 s after the cue";
    const auto next = firstClick(out, *click + 1000);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next - *click, rate / 2) << "one beat later, to the sample";
}

TEST_F(DeckPlaybackTest, AFourBeatLoopRepeatsSampleExactly) {
    ASSERT_EQ(load(*a, clickTrack(120)), true);
    a->seek(6.25);
    a->play();
    play(0.2);
    a->toggleLoop(4);  // from the beat at or before the playhead: 6.0 s to 8.0 s
    ASSERT_EQ(a->state().loopBeats(), 4);
    ASSERT_DOUBLE_EQ(a->state().loopStart(), 6.0);

    const std::int64_t loop = 2 * rate;
    const auto out = play(7.0);
    std::vector<std::int64_t> clicks;
    for (const std::int64_t start : test::clickStarts(out))
        clicks.push_back(start);
    ASSERT_GE(clicks.size(), 12u);
    for (std::size_t i = 4; i < clicks.size(); ++i)
        EXPECT_EQ(clicks[i] - clicks[i - 4], loop) << "click " << i;
    // Every later pass of the loop is the same audio, sample for sample.
    const std::size_t first = static_cast<std::size_t>(clicks[0]) * 2;
    const std::size_t length = static_cast<std::size_t>(loop) * 2;
    ASSERT_GE(out.size(), first + 3 * length);
    for (std::size_t i = 0; i < length; ++i)
        ASSERT_EQ(out[first + length + i], out[first + 2 * length + i]) << "at " << i / 2;
}

TEST_F(DeckPlaybackTest, SyncBringsDeckBsTempoAndBeatsOntoDeckA) {
    ASSERT_EQ(load(*a, clickTrack(120, 60)), true);
    ASSERT_EQ(load(*b, clickTrack(125, 60, 0, QStringLiteral("other"))), true);
    b->setKeyLock(false);  // plain varispeed keeps each click one click
    a->controls()->setVolume(0);
    a->play();
    b->seek(5.13);  // out of phase with A
    b->play();
    play(0.5);

    b->engageSync(true, *a, DeckSettings::SyncMode::lock);
    EXPECT_EQ(b->state().syncState(), DeckState::SyncState::locked);
    EXPECT_NEAR(b->controls()->pitch(), -4, 1e-9) << "125 BPM played at 120";
    EXPECT_NEAR(b->core()->parameters.tempo.load(), 0.96, 1e-12);

    play(4.0);  // the lock settles
    // Where A really stands: its report gives the start of the last block rendered.
    const double aStart = a->motion()->position() + double(rate / 100) / rate;
    const auto out = play(4.0);
    const std::vector<std::int64_t> clicks = test::clickStarts(out);
    ASSERT_GE(clicks.size(), 7u);
    for (std::size_t i = 1; i < clicks.size(); ++i)
        EXPECT_NEAR(double(clicks[i] - clicks[i - 1]) / rate, 0.5, 0.002) << "B beats at A's tempo";
    // A plays its beats on the half seconds: B's clicks land there too, within the lock's tolerance.
    for (const std::int64_t click : clicks) {
        const double t = aStart + double(click) / rate;
        EXPECT_LT(std::abs(std::remainder(t, 0.5)), 0.008) << "click at " << t;
    }
    const auto offset = b->sync().syncedPhaseOffset(*a);
    ASSERT_TRUE(offset);
    EXPECT_LT(std::abs(*offset), 0.008);
}

// What the deck hands the render thread is applied there without allocating, freeing or
// waiting: loops, slip, phase shifts, effects and stems.
TEST_F(DeckPlaybackTest, TheRenderAppliesTheDecksCommandsInRealTime) {
    ASSERT_EQ(load(*a, clickTrack(120)), true);
    a->setSlip(true);
    a->play();
    play(0.1);
    a->toggleLoop(1);
    a->sync().correctPhase(0.01);
    a->beatFX(BeatEffects::Kind::flanger, true, 2);
    a->setEcho(0.5);
    a->startRoll(0.5);
    std::vector<float> left(4096), right(4096);
    DeckCore& core = *a->core();
    const auto render = [&] { core.renderBlock(left.data(), right.data(), 4096, 0); };
    const auto violations = test::runAsRenderThread(render);
    EXPECT_TRUE(violations.clean()) << violations.allocations << " allocations, " << violations.waits << " waits";
    a->endRoll();
    a->toggleLoop(1);
    a->allEffectsOff();
    EXPECT_TRUE(test::runAsRenderThread(render).clean());
}

}  // namespace
}  // namespace marovelle
