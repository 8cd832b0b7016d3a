// A host deck describing itself to a back-to-back guest, and the guest's deck mirroring it.
#include <gtest/gtest.h>

#include "DeckFixture.h"
#include "audio/deck/DeckMirror.h"
#include "audio/deck/DeckTransport.h"
#include "library/model/Coding.h"

namespace marovelle {
namespace {

class DeckMirrorTest : public test::DeckFixture {
protected:
    void SetUp() override {
        DeckFixture::SetUp();
        ASSERT_EQ(load(*a, clickTrack(120)), true);
        b->b2bMirror = true;
        b->b2bInput = [this](const B2BAction& action) {
            toHost.push_back(action);
            return true;
        };
    }

    B2BDeckState hostState(double now = 0) {
        B2BDeckState state = a->b2bState(now);
        state.side = QStringLiteral("B");
        return state;
    }

    std::vector<B2BAction> toHost;
};

TEST_F(DeckMirrorTest, TheHostsStateCapsNamesListsAndPosition) {
    a->transport().setDisplayPosition(10, 1.0, 100.0);
    EXPECT_NEAR(a->b2bState(100.2).position, 10.05, 1e-12) << "carried on by at most 50 ms";
    a->transport().setDisplayPosition(40, 0.0, 100.0);
    EXPECT_EQ(a->b2bState(100).position, a->duration());

    std::vector<DJMemory::SavedLoop> loops(200);
    loops[0].name = QString(QStringLiteral("a")).repeated(319) + QStringLiteral("é");  // 321 bytes
    a->state().setSavedLoops(loops);
    a->state().setLoadError(QStringLiteral("Datei weg"));
    a->state().setStemsChecking(true);
    PlayerTrack track = *a->track();
    track.title = QString(QStringLiteral("x")).repeated(3000);
    track.analysis->bpm = 1200;
    track.analysis->key = 24;
    a->state().setTrack(track);

    const B2BDeckState state = a->b2bState(100);
    EXPECT_EQ(state.side, QStringLiteral("A"));
    EXPECT_EQ(state.generation, a->listeningSession);
    EXPECT_EQ(state.savedLoops.size(), 128u);
    EXPECT_EQ(state.savedLoops[0].name, QString(QStringLiteral("a")).repeated(319)) << "no split character";
    EXPECT_EQ(state.error, QStringLiteral("Der Track konnte am Host nicht geladen werden."));
    EXPECT_TRUE(state.stemsLoading) << "checking for cached stems counts";
    ASSERT_TRUE(state.track);
    EXPECT_EQ(state.track->title.toUtf8().size(), 2048);
    EXPECT_FALSE(state.track->bpm);
    EXPECT_FALSE(state.track->key);
    EXPECT_EQ(state.parameters.size(), 26u);
    EXPECT_EQ(state.cues.size(), 8u);
    EXPECT_EQ(state, a->b2bState(100)) << "reading changes nothing";
}

TEST_F(DeckMirrorTest, TheGuestMirrorsTheHostAndSendsNothingBack) {
    a->setKeyLock(false);
    a->setBeatJumpBeats(16);
    a->controls()->setPitch(3);
    a->state().setIntroEnd(8.0);
    a->seek(5);
    a->play();
    a->transport().setDisplayPosition(5, 1.03, 50.0);
    b->applyB2BState(hostState(50.0), 50.0, 50.0, 0.0);

    EXPECT_TRUE(toHost.empty()) << "applying host state echoes nothing";
    EXPECT_FALSE(b->b2bApplying);
    ASSERT_TRUE(b->track());
    EXPECT_EQ(b->track()->id, a->track()->id);
    EXPECT_EQ(b->track()->url.toLocalFile(), QStringLiteral("/__marovelle_b2b__/") + coding::uuidText(a->track()->id));
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(b->state().keyLock());
    EXPECT_EQ(b->state().beatJumpBeats(), 16);
    EXPECT_EQ(b->controls()->pitch(), 3);
    EXPECT_EQ(b->state().introEnd(), 8.0);
    EXPECT_EQ(b->mirror().b2bGeneration, a->listeningSession);
    EXPECT_NEAR(b->motion()->position(), 5, 1e-9);

    // The guest's own presses go to the host.
    b->play();
    b->hotCue(2);
    ASSERT_EQ(toHost.size(), 2u);
    EXPECT_EQ(toHost[1].operation, B2BAction::Operation::hotCue);
    EXPECT_EQ(toHost[1].side, QStringLiteral("B"));

    // A state for the other side, or while not mirroring, changes nothing.
    B2BDeckState other = hostState(51);
    other.side = QStringLiteral("A");
    other.bpm = 99;
    b->applyB2BState(other, 51, 51, 0);
    EXPECT_EQ(b->bpm(), 120);
    b->b2bMirror = false;
    b->applyB2BState(hostState(51), 51, 51, 0);
    EXPECT_FALSE(b->b2bApplying);
}

TEST_F(DeckMirrorTest, ANewGenerationDropsWaveformsAndPlayhead) {
    b->applyB2BState(hostState(), 0, 0, 0);
    B2BAsset asset;
    asset.side = QStringLiteral("B");
    asset.generation = a->listeningSession;
    asset.amplitude = asset.low = asset.mid = asset.high = std::vector<float>(100, 0.5f);
    b->applyB2BWaveformData(asset);
    ASSERT_TRUE(b->state().waveform());
    EXPECT_EQ(b->state().waveform()->amplitude.size(), 100u);

    // The detailed one stays when the coarse one of the same host waveform comes again.
    Waveform detail;
    detail.amplitude = detail.low = detail.mid = detail.high = std::vector<float>(1000, 0.4f);
    const QUuid hostWaveform = QUuid::createUuid();
    b->adoptB2BWaveform(detail, hostWaveform, a->listeningSession);
    asset.waveformID = hostWaveform;
    b->applyB2BWaveformData(asset);
    EXPECT_EQ(b->state().waveform()->amplitude.size(), 1000u);

    // Broken assets and older generations are ignored whole.
    B2BAsset broken = asset;
    broken.waveformID.reset();
    broken.amplitude[3] = 1.0001f;
    b->applyB2BWaveformData(broken);
    EXPECT_EQ(b->state().waveform()->amplitude.size(), 1000u);
    b->adoptB2BWaveform(Waveform{}, QUuid::createUuid(), QUuid::createUuid());
    EXPECT_EQ(b->state().waveform()->amplitude.size(), 1000u);

    a->load(*a->track());
    b->applyB2BState(hostState(), 1, 1, 0);
    EXPECT_FALSE(b->state().waveform());
    EXPECT_FALSE(b->mirror().b2bDetailWaveformID);
    settle();
}

TEST(B2BPlayheadRules, SmallDifferencesGlideJumpsAreTaken) {
    B2BDeckState state;
    state.generation = QUuid::createUuid();
    state.duration = 100;
    state.speed = 1;
    state.position = 10;
    B2BPlayhead playhead;
    EXPECT_EQ(B2BPlayhead{}.advance(state, 0, 0, 0.5), 10.5) << "the first state is taken, with its delay";
    EXPECT_EQ(playhead.advance(state, 0, 0, 0), 10);

    state.position = 10.105;  // 5 ms off the prediction
    const double glided = playhead.advance(state, 0.1, 0.1, 0);
    EXPECT_GT(glided, 10.1);
    EXPECT_LT(glided, 10.105);

    state.position = 20;  // a jump
    EXPECT_EQ(playhead.advance(state, 0.2, 0.2, 0), 20);

    state.position = 11.9;  // a 4-beat loop at 120 BPM from 10: the target wraps into it
    state.loopBeats = 4;
    state.loopStart = 10;
    state.bpm = 120;
    EXPECT_NEAR(playhead.advance(state, 0.3, 0.3, 0.2), 10.1, 1e-9);
}

}  // namespace
}  // namespace marovelle
