// The deck's numeric rules as tables of cases: sync candidates, trim, tap tempo, loop halving,
// in-phase starts, mix-mark windows, the grid's measures, key matching and the CUE button.
#include <gtest/gtest.h>

#include <cmath>

#include "DeckFixture.h"
#include "audio/deck/DeckCues.h"
#include "audio/deck/DeckGrid.h"
#include "audio/deck/DeckMarks.h"
#include "audio/deck/DeckSync.h"
#include "audio/deck/DeckTransport.h"

namespace marovelle {
namespace {

class DeckRulesTest : public test::DeckFixture {
protected:
    void SetUp() override {
        DeckFixture::SetUp();
        prefer([](DeckSettings& s) { s.autoHotCues = false; });
        ASSERT_EQ(load(*a, clickTrack(120, 60)), true);
        ASSERT_EQ(load(*b, clickTrack(120, 60, 0, QStringLiteral("other"))), true);
    }

    // Shows the deck at a place, playing or not, without the core moving it.
    static void stand(DJDeck& deck, double position, bool playing) {
        deck.transport().setDisplayPosition(position);
        deck.state().setIsPlaying(playing);
    }
};

TEST(DeckSyncRules, TheCandidateNearestToPitchZeroWins) {
    const struct {
        double own, master, pitch;
    } cases[] = {
        {80, 120, -25},            // half tempo beats +50 % and +200 %
        {120, 160, 100.0 / 3},     // a tie goes to the plain tempo
        {120, 120, 0},
        {125, 120, -4},
        {60, 125, 100.0 * 125 / 2 / 60 - 100},  // half of 125 is nearest to 60
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*DeckSync::candidatePitch(c.own, c.master), c.pitch, 1e-9) << c.own << " to " << c.master;
    EXPECT_FALSE(DeckSync::candidatePitch(0, 120));
}

TEST_F(DeckRulesTest, SyncExplainsWhyItCannotEngage) {
    const auto problem = [&] { return a->sync().syncProblem(*b, true).value_or(QString()); };
    a->state().setBpm(80);
    EXPECT_EQ(problem(), QStringLiteral("Tempo außerhalb von ±16 % · Tempo-Bereich erweitern."));
    prefer([](DeckSettings& s) { s.pitchRange = 50; });
    EXPECT_EQ(problem(), QString());
    const struct {
        double master;
        bool accepted;
    } edges[] = {{116, true}, {116.01, false}, {84, true}, {83.99, false}};
    prefer([](DeckSettings& s) { s.pitchRange = 16; });
    a->state().setBpm(100);
    for (const auto& c : edges) {
        b->state().setBpm(c.master);
        EXPECT_EQ(!a->sync().syncProblem(*b, false), c.accepted) << c.master;
    }
    EXPECT_EQ(a->sync().syncProblem(*a, true), QStringLiteral("Für SYNC beide Decks laden."));

    // A refused SYNC leaves the message and the deck off.
    b->state().setBpm(150);
    a->engageSync(true, *b, DeckSettings::SyncMode::tempo);
    EXPECT_EQ(a->state().syncState(), DeckState::SyncState::off);
    EXPECT_TRUE(a->state().syncMessage());
}

TEST(DeckTrimRules, GainAndLabel) {
    const struct {
        double trim, gain;
        QString label;
    } cases[] = {
        {0.5, std::pow(10.0, 4.5 / 20), QStringLiteral("+4,5 dB")},
        {-0.5, std::pow(10.0, -26 * std::pow(0.5, 1.3) / 20), QStringLiteral("\u221210,6 dB")},
        {-0.99, 0, QStringLiteral("\u2212\u221E dB")},
        {-1, 0, QStringLiteral("\u2212\u221E dB")},
        {-0.98, std::pow(10.0, -26 * std::pow(0.98, 1.3) / 20), QStringLiteral("\u221225,3 dB")},
        {0.005, std::pow(10.0, 0.045 / 20), QStringLiteral("0 dB")},
        {0.006, std::pow(10.0, 0.054 / 20), QStringLiteral("+0,1 dB")},
        {0, 1, QStringLiteral("0 dB")},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(DJDeck::trimGain(c.trim), c.gain, 1e-12) << c.trim;
        EXPECT_EQ(DJDeck::trimLabel(c.trim), c.label) << c.trim;
    }
}

TEST(DeckMeterRules, LevelsOfABlock) {
    std::vector<float> square(1024), silence(1024, 0.0f);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = i % 4 < 2 ? 1.0f : -1.0f;
    const float* stereo[] = {square.data(), silence.data()};
    EXPECT_EQ(DJDeck::bufferMeterLevels(stereo, 1024), (std::pair<float, float>{1.0f, 0.0f}));
    const float* mono[] = {square.data()};
    EXPECT_EQ(DJDeck::bufferMeterLevels(mono, 1024), (std::pair<float, float>{1.0f, 1.0f}));
    std::vector<float> quiet(1024, 0.1f);
    EXPECT_NEAR(DJDeck::channelMeterLevel(quiet.data(), 1024), 0.22f, 1e-6);
    EXPECT_EQ(DJDeck::bufferMeterLevels(stereo, 0), (std::pair<float, float>{0.0f, 0.0f}));
}

TEST_F(DeckRulesTest, TapTempo) {
    const struct {
        std::vector<double> gaps;  // seconds between taps
        std::optional<double> bpm;  // none: the tempo stays
    } cases[] = {
        {{0.5, 0.5}, 120},
        {{1.0, 1.0}, 120},  // 60 doubled
        {{0.25, 0.25}, 120},  // 240 halved
        {{0.15, 0.15}, std::nullopt},
        {{0.6, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 120},  // only the last 7 intervals
        {{0.5}, std::nullopt},  // two taps only
    };
    for (const auto& c : cases) {
        a->state().setBpm(100);
        clock.advance(3000);  // a new run
        a->tapTempo();
        for (const double gap : c.gaps) {
            clock.advance(std::llround(gap * 1000));
            a->tapTempo();
        }
        EXPECT_EQ(a->bpm(), c.bpm.value_or(100)) << c.gaps.size() << " taps after the first";
    }
    // The first tap of a run puts the downbeat at the playhead.
    stand(*a, 13.3, false);
    clock.advance(3000);
    a->tapTempo();
    EXPECT_NEAR(a->state().gridOffset(), std::fmod(13.3, 2.4), 1e-9);
}

TEST_F(DeckRulesTest, ScalingALoop) {
    const struct {
        double beats, factor, playhead;
        double loopBeats, position;
    } cases[] = {
        {4, 0.5, 11.5, 2, 10.5},  // the shorter loop no longer holds the playhead
        {4, 0.5, 10.7, 2, 10.7},
        {4, 2, 11.5, 8, 11.5},
        {1.0 / 32, 0.5, 10.01, 1.0 / 32, 10.01},  // at the bounds nothing changes
        {64, 2, 11.5, 64, 11.5},
    };
    for (const auto& c : cases) {
        a->pause();
        a->seek(10.2);
        a->play();
        a->toggleLoop(c.beats);
        ASSERT_EQ(a->state().loopBeats(), c.beats);
        ASSERT_EQ(a->state().loopStart(), 10.0);
        a->transport().setDisplayPosition(c.playhead);
        a->scaleLoop(c.factor);
        EXPECT_EQ(a->state().loopBeats(), c.loopBeats) << c.beats << " × " << c.factor;
        EXPECT_NEAR(a->motion()->position(), c.position, 1e-9) << c.beats << " × " << c.factor;
    }
}

TEST_F(DeckRulesTest, ManualLoopsAndBeatJumps) {
    a->seek(10);
    a->play();
    a->setLoopIn();
    stand(*a, 10.04, true);
    a->setLoopOut();
    EXPECT_FALSE(a->state().loopBeats()) << "0.04 s is no loop";
    EXPECT_EQ(a->state().loopIn(), 10);
    prefer([](DeckSettings& s) { s.quantize = false; });
    stand(*a, 11.2345, true);
    a->setLoopOut();
    EXPECT_NEAR(*a->state().loopBeats(), 2.469, 1e-12) << "1.2345 s at 120 BPM, 3 decimals";

    // A jump moves a playing loop with the playhead; past the end it does nothing.
    a->state().setLoopBeats(std::nullopt);
    a->toggleLoop(4);
    stand(*a, 10.5, true);
    a->beatJump(4);
    EXPECT_EQ(a->state().loopStart(), 12);
    EXPECT_NEAR(a->motion()->position(), 12.5, 1e-9);
    a->state().setDuration(13.9);
    a->beatJump(4);
    EXPECT_EQ(a->state().loopStart(), 12);
}

TEST_F(DeckRulesTest, InPhaseStarts) {
    const struct {
        double other;  // where the other deck plays
        std::optional<double> at;
        int count;
        bool phrase;
        double otherPitch;
        double target, start;
    } cases[] = {
        {10.3, std::nullopt, 1, false, 0, 5.5, 3.8},       // its next bar in 1.7 s
        {11.95, std::nullopt, 1, false, 0, 5.5, 3.45},     // 0.05 s is under the lead: one bar more
        {10.3, std::nullopt, 2, false, 0, 5.5, 1.8},       // the second bar line
        {10.3, std::nullopt, 1, true, 0, 7.5, 1.8},        // a phrase away: the target moves a bar on
        {10.3, 20.0, 1, false, 0, 20.0, 18.3},
        {10.3, std::nullopt, 1, false, 10, 5.5, 5.5 - 1.7 / 1.1},
    };
    for (const auto& c : cases) {
        a->pause();
        a->transport().setDisplayPosition(5.2);
        b->controls()->setPitch(c.otherPitch);
        stand(*b, c.other, true);
        const double target = a->playInPhase(*b, c.at, c.count, c.phrase, 0.12);
        EXPECT_NEAR(target, c.target, 1e-9) << c.other << " " << c.count << " " << c.phrase;
        EXPECT_NEAR(a->motion()->position(), c.start, 1e-9) << c.other << " " << c.count << " " << c.phrase;
        EXPECT_TRUE(a->isPlaying());
    }
    // With the other deck stopped it simply plays from where it is asked to.
    a->pause();
    stand(*b, 10, false);
    EXPECT_EQ(a->playInPhase(*b, 7.0, 1, false, 0.12), 7.0);
    EXPECT_EQ(a->motion()->position(), 7.0);
}

TEST_F(DeckRulesTest, MixMarkWindows) {
    a->state().setDuration(300);
    a->state().setFirstKick(0.2);
    const struct {
        std::optional<double> outroFirst;
        bool outro;
        double at;
        bool set;
    } cases[] = {
        {std::nullopt, false, 100, true},   {std::nullopt, false, 180, false},  // from 60 % on
        {std::nullopt, false, 0.35, false},  // not past the mix-in point by 0.2 s
        {std::nullopt, true, 120, false},   {std::nullopt, true, 120.5, true},  // after 40 %
        {std::nullopt, true, 299.5, false},  // within a second of the end
        {100.0, false, 99.5, false},        {100.0, false, 98.9, true},  // a second before the outro
    };
    for (const auto& c : cases) {
        a->clearMixMark(false);
        a->clearMixMark(true);
        a->state().setOutroStart(c.outroFirst);  // as the track's memory may bring it
        EXPECT_EQ(a->setMixMark(c.outro, c.at), c.set) << c.at << (c.outro ? " outro" : " intro");
        EXPECT_EQ(c.outro ? a->state().outroStart() : a->state().introEnd(),
                  c.set ? std::optional(c.at) : std::nullopt);
    }
    // Nudged by bars from the mark, or from its suggestion while unset.
    a->state().setOutroStart(std::nullopt);
    ASSERT_TRUE(a->setMixMark(false, 100.0));
    a->nudgeMixMark(false, -2);
    EXPECT_NEAR(*a->state().introEnd(), 96.0, 1e-9);
    a->clearMixMark(false);
    const auto suggested = a->marks().suggestedMixMark(false);
    ASSERT_TRUE(suggested);
    EXPECT_NEAR(*suggested, 18.0, 1e-9) << "32 beats after the first kick, up to the next bar line";
    a->nudgeMixMark(false, 1);
    EXPECT_NEAR(*a->state().introEnd(), 20.0, 1e-9);
}

TEST_F(DeckRulesTest, GridMeasures) {
    prefer([](DeckSettings& s) { s.quantizeResolution = 0.5; });
    a->state().setGridOffset(0.1);
    EXPECT_NEAR(a->grid().quantize(1.2), 1.1, 1e-12);
    EXPECT_NEAR(a->grid().quantize(1.36), 1.35, 1e-12);

    a->state().setGridOffset(2.0);
    const struct {
        double position;
        DeckGrid::BeatCount count;
    } counts[] = {{1.99, {0, 4, 0}}, {2.0, {1, 1, 1}}, {34.0, {17, 1, 2}}};
    for (const auto& c : counts)
        EXPECT_EQ(a->grid().beatCount(c.position), c.count) << c.position;

    const struct {
        double bpm;
        std::optional<double> stored;
    } tempos[] = {{127.456, 127.46}, {20, std::nullopt}, {400, std::nullopt}, {399.994, 399.99}};
    for (const auto& c : tempos) {
        a->state().setBpm(100);
        a->setBPM(c.bpm);
        EXPECT_EQ(a->bpm(), c.stored.value_or(100)) << c.bpm;
    }
    a->state().setBpm(120);
    a->state().setGridOffset(0);
    a->nudgeGrid(-0.01);
    EXPECT_NEAR(a->state().gridOffset(), 1.99, 1e-12);
    a->state().setGridOffset(1.9);
    a->shiftDownbeat(1);
    EXPECT_NEAR(a->state().gridOffset(), 0.4, 1e-12);
    EXPECT_EQ(a->state().gridDownbeatConfidence(), 1.0);
}

TEST_F(DeckRulesTest, KeyMatching) {
    const auto withKey = [](DJDeck& deck, std::optional<qint64> key) {
        PlayerTrack track = *deck.track();
        track.analysis->key = key;
        deck.state().setTrack(track);
    };
    const struct {
        qint64 own, other;
        int shift;
    } cases[] = {{0, 0, 0}, {0, 7, 0}, {0, 2, 2}, {21, 0, 0}, {12, 3, 0}, {12, 15, -2}};
    for (const auto& c : cases) {
        withKey(*a, c.own);
        withKey(*b, c.other);
        b->setKeyShift(0);
        a->setKeyShift(5);
        a->matchKey(*b);
        EXPECT_EQ(a->state().keyShift(), c.shift) << c.own << " to " << c.other;
    }
    withKey(*b, std::nullopt);
    a->setKeyShift(5);
    a->matchKey(*b);
    EXPECT_EQ(a->state().keyShift(), 5) << "nothing to match";

    withKey(*a, 12);  // C minor
    a->setKeyShift(13);
    EXPECT_EQ(a->shiftedKey(), 13);
    a->setKeyShift(-1);
    EXPECT_EQ(a->shiftedKey(), 23);
}

TEST_F(DeckRulesTest, TheCueButtonInItsThreeModes) {
    using Mode = DeckSettings::CueMode;
    const struct {
        Mode mode;
        bool playing;
        double at;
        double cueAfterPress;
        bool playingAfterPress, playingAfterRelease;
        double positionAfterRelease;
    } cases[] = {
        {Mode::cdj, false, 4.0, 4.0, false, false, 4.0},  // sets the cue point here
        {Mode::cdj, false, 1.0, 1.0, true, false, 1.0},   // previews while held
        {Mode::cdj, true, 5.0, 1.0, false, false, 1.0},   // back to the cue point
        {Mode::denon, false, 11.0, 1.0, true, false, 1.0},
        {Mode::playOnRelease, true, 5.0, 1.0, false, true, 1.0},  // armed, starts on release
        {Mode::playOnRelease, false, 4.0, 4.0, false, true, 4.0},
    };
    prefer([](DeckSettings& s) { s.quantize = false; });
    for (const auto& c : cases) {
        prefer([&](DeckSettings& s) { s.cueMode = c.mode; });
        a->pause();
        a->state().setCuePoint(1.0);
        a->seek(c.at);
        if (c.playing)
            a->play();
        a->cuePress();
        EXPECT_EQ(a->state().cuePoint(), c.cueAfterPress) << int(c.mode) << " at " << c.at;
        EXPECT_EQ(a->isPlaying(), c.playingAfterPress) << int(c.mode) << " at " << c.at;
        a->cueRelease();
        EXPECT_EQ(a->isPlaying(), c.playingAfterRelease) << int(c.mode) << " at " << c.at;
        EXPECT_NEAR(a->motion()->position(), c.positionAfterRelease, 1e-9) << int(c.mode) << " at " << c.at;
    }
    // PLAY while the preview is held latches it.
    prefer([](DeckSettings& s) { s.cueMode = Mode::cdj; });
    a->pause();
    a->state().setCuePoint(1.0);
    a->seek(1.0);
    a->cuePress();
    a->togglePlay();
    a->cueRelease();
    EXPECT_TRUE(a->isPlaying());
}

}  // namespace
}  // namespace marovelle
