#include <gtest/gtest.h>

#include "PlayerFixture.h"

namespace marovelle {
namespace {

using test::fileTrack;
using test::ids;

class PlayerAutoMixTest : public test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        player->setAutoMix(true);
        player->setCrossfade(6);
    }

    // Plays on in 10 ms steps until a mix starts; false when none started within `seconds`.
    bool renderUntilMixing(double seconds) {
        for (long steps = std::lround(seconds * 100); steps > 0 && !player->isMixing(); --steps)
            render(0.01);
        return player->isMixing();
    }

    // The left channel of the next `seconds` of output, its last frame.
    float renderedLevel(double seconds) {
        render(seconds - 0.01);
        std::vector<float> out(480 * 2);
        player->output().render(out.data(), 2, 480);
        clock.advance(10);
        return out[out.size() - 2];
    }

    // Levels of the constant test files after their trip through 16 bits.
    static float levelOf(double value) {
        return float(TrackAudio::sampleFromFloat(float(value))) * TrackAudio::inverseSampleScale;
    }

    // A at 0.5 and B at 0.25 on the left, 20 s each.
    Player::Track a = fileTrack("A", 20, 0.5), b = fileTrack("B", 20, 0.25);
};

TEST_F(PlayerAutoMixTest, ATrackFadesOutWhileTheNextFadesIn) {
    player->play(a, {a, b}, library, QStringLiteral("Liste"));
    waitOpen();
    render(13.9);
    EXPECT_FALSE(player->isMixing());
    ASSERT_TRUE(renderUntilMixing(0.3));
    const std::shared_ptr<PlayerAudio> outgoing = player->fadingOut();
    ASSERT_TRUE(outgoing);
    EXPECT_NEAR(outgoing->currentTime(), 14.0, 0.11) << "at the first tick at or after duration - crossfade";
    EXPECT_EQ(player->current(), b);
    EXPECT_EQ(played, 2) << "the track mixed away at 14 s counts as played";
    EXPECT_EQ(crossfades, 3);
    EXPECT_TRUE(skippedIDs.empty());
    waitOpen();
    ASSERT_TRUE(player->audio());

    // Both ramps, sampled every half second, with the output they make, until the outgoing
    // file ends (up to a tick after the fade would).
    const float volume = 0.85f;
    for (int step = 1; step <= 11; ++step) {
        if (step == 6)
            player->setAutoMix(false);  // a running fade goes on
        const float left = renderedLevel(0.5);
        const double t = step * 0.5;
        const float out = volume * float(1 - t / 6), in = volume * float(t / 6);
        EXPECT_NEAR(outgoing->gain(), out, 1e-3) << t;
        EXPECT_NEAR(player->audio()->gain(), in, 1e-3) << t;
        EXPECT_NEAR(left, out * levelOf(0.5) + in * levelOf(0.25), 2e-3) << t;
    }
    render(0.5);
    EXPECT_FLOAT_EQ(player->audio()->gain(), volume);
    EXPECT_TRUE(player->isMixing());
    render(0.15);
    EXPECT_FALSE(player->isMixing()) << "cleaned up 0.15 s after the fade";
    EXPECT_FALSE(player->fadingOut());
    EXPECT_EQ(playedIDs, ids({a}));
}

TEST_F(PlayerAutoMixTest, WhenNoMixStarts) {
    const Player::Track short18 = fileTrack("Kurz", 18, 0.5);
    struct Case {
        const char* what;
        std::vector<Player::Track> queue;
        Player::Track playing;
        Player::RepeatMode repeat;
    } cases[] = {
        {"not longer than three crossfades", {short18, b}, short18, Player::RepeatMode::off},
        {"repeat one", {a, b}, a, Player::RepeatMode::one},
        {"the last track without repeat", {b, a}, a, Player::RepeatMode::off},
        {"repeat all with one track", {a}, a, Player::RepeatMode::all},
    };
    for (const Case& c : cases) {
        player->setRepeatMode(c.repeat);
        player->play(c.playing, c.queue, library, QStringLiteral("Liste"));
        waitOpen();
        render(c.playing.id == short18.id ? 11.5 : 13.5);
        EXPECT_FALSE(renderUntilMixing(1.0)) << c.what;
        player->stop();
    }
    EXPECT_EQ(crossfades, 0);
}

TEST_F(PlayerAutoMixTest, PausingDuringTheOverlapSilencesTheOutgoingTrack) {
    player->play(a, {a, b}, library, QStringLiteral("Liste"));
    waitOpen();
    render(13.9);
    ASSERT_TRUE(renderUntilMixing(0.3));
    waitOpen();
    render(1.0);
    player->pause();
    EXPECT_FALSE(player->isMixing());
    EXPECT_FALSE(player->fadingOut());
    EXPECT_EQ(renderedLevel(0.1), 0.0f);
    player->resume();
    // Only the incoming track goes on, where its ramp stood.
    const float left = renderedLevel(0.5);
    EXPECT_NEAR(left, player->audio()->gain() * levelOf(0.25), 1e-3);
    EXPECT_GT(player->audio()->gain(), 0.85f * 1.0f / 6);
}

// At the wrap of a shuffled repeat-all queue the track that comes next leads the new order,
// so that the new cycle leaves no track out.
TEST_F(PlayerAutoMixTest, TheWrapOfAShuffledRepeatKeepsTheIncomingTrackFirst) {
    const Player::Track c = fileTrack("C", 20, 0.5), d = fileTrack("D", 20, 0.5);
    player->setShuffle(true);
    player->setRepeatMode(Player::RepeatMode::all);
    for (int round = 0; round < 3; ++round) {
        player->restore({library, QStringLiteral("Liste"), {a, b, c, d}, ids({a, b, c, d}), {}, {}, {}, d, 13.5});
        player->resume();
        waitOpen();
        ASSERT_TRUE(renderUntilMixing(1.0));
        EXPECT_EQ(player->current(), a) << "the first entry of the order as it stood";
        EXPECT_EQ(player->order().front(), a.id);
        EXPECT_TRUE(std::ranges::is_permutation(player->order(), ids({a, b, c, d})));
        player->stop();
    }
}

}  // namespace
}  // namespace marovelle
