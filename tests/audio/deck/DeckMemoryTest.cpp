// The loaded track's DJ memory: what the deck writes back and when, through hot cues, memory
// cues and the other prepared values.
#include <gtest/gtest.h>

#include "DeckFixture.h"
#include "audio/deck/DeckCues.h"
#include "audio/deck/DeckLoops.h"
#include "audio/deck/DeckTransport.h"

namespace marovelle {
namespace {

class DeckMemoryTest : public test::DeckFixture {
protected:
    void SetUp() override {
        DeckFixture::SetUp();
        prefer([](DeckSettings& s) { s.autoHotCues = false; });
        a->memorySink = [this](const QUuid& id, const DJMemory& memory) { saved.push_back({id, memory, {}}); };
        ASSERT_EQ(load(*a, clickTrack(120)), true);
        saved.clear();
    }

    struct Saved {
        QUuid id;
        DJMemory memory;
        QString account;
    };

    void stand(double position, bool playing = false) {
        a->transport().setDisplayPosition(position);
        a->state().setIsPlaying(playing);
    }

    std::vector<Saved> saved;
};

TEST_F(DeckMemoryTest, TheRecordIsWrittenWholeToTheAccountItWasLoadedFrom) {
    stand(4.2);
    a->hotCue(1);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, a->track()->id);
    EXPECT_EQ(saved[0].memory, a->memoryRecord());
    EXPECT_EQ(saved[0].memory.hotCues[1], 4.0) << "quantized to the beat";
    EXPECT_FALSE(saved[0].memory.cuePoint) << "a cue point the DJ did not set is not kept";

    // With both sinks, the account sink gets it, under the account of the load.
    a->accountMemorySink = [this](const QUuid& id, const DJMemory& memory, const QString& account) {
        saved.push_back({id, memory, account});
    };
    a->memoryAccount = [] { return QStringLiteral("ada"); };
    a->hotCue(2);
    EXPECT_EQ(saved.back().account, QStringLiteral("local")) << "signed in after the load";

    // No grid: neither offset nor tempo is kept, the confidence is.
    a->state().setGridDetected(false);
    a->saveMemory();
    EXPECT_FALSE(saved.back().memory.gridOffset);
    EXPECT_FALSE(saved.back().memory.bpm);
    EXPECT_TRUE(saved.back().memory.gridConfidence);

    prefer([](DeckSettings& s) { s.rememberCues = false; });
    const std::size_t count = saved.size();
    a->hotCue(3);
    EXPECT_TRUE(a->state().hotCues()[3]);
    EXPECT_EQ(saved.size(), count) << "nothing is written";
}

TEST_F(DeckMemoryTest, HotCuesJumpInPhaseAndHotLoopsToggle) {
    prefer([](DeckSettings& s) { s.quantize = true; });
    a->state().setHotCues({10.0, 10.1});
    const struct {
        int pad;
        double playhead;
        bool playing;
        double lands;
    } cases[] = {{0, 33.2 - 20, true, 10.2}, {0, 13.2, false, 10.0}, {1, 13.45, true, 10.45}, {1, 13.05, true, 10.05}};
    for (const auto& c : cases) {
        stand(c.playhead, c.playing);
        a->hotCue(c.pad);
        EXPECT_NEAR(a->motion()->position(), c.lands, 1e-9) << c.pad << " from " << c.playhead;
        EXPECT_TRUE(a->isPlaying());
    }

    // An empty pad pressed while a loop plays becomes a hot loop; pressed again it leaves the
    // loop, once more it enters it.
    a->seek(20.2);
    a->play();
    a->toggleLoop(4);
    a->hotCue(5);
    EXPECT_EQ(a->state().hotCues()[5], 20.0);
    EXPECT_EQ(a->state().hotLoopEnds()[5], 22.0);
    a->hotCue(5);
    EXPECT_FALSE(a->state().loopBeats());
    a->hotCue(5);
    EXPECT_EQ(a->state().loopBeats(), 4);

    a->nameHotCue(5, QStringLiteral("   Zwanzig Zeichen lang!   "));
    EXPECT_EQ(a->state().hotCueNames()[5], QStringLiteral("Zwanzig Zeiche"));
    a->nameHotCue(5, QStringLiteral("  \n "));
    EXPECT_FALSE(a->state().hotCueNames()[5]);
    a->nameHotCue(6, QStringLiteral("leer"));
    EXPECT_FALSE(a->state().hotCueNames()[6]) << "an empty pad takes no name";
    a->colorHotCue(5, CueColor(CueColor::Swatch::aqua));
    const std::size_t count = saved.size();
    a->colorHotCue(5, CueColor(CueColor::Swatch::aqua));
    EXPECT_EQ(saved.size(), count) << "the same colour writes nothing";
    a->hotCue(5, true);
    EXPECT_FALSE(a->state().hotCues()[5]);
    EXPECT_FALSE(a->state().hotLoopEnds()[5]);
    EXPECT_FALSE(a->state().hotCueColors()[5]);
}

TEST_F(DeckMemoryTest, MemoryCues) {
    prefer([](DeckSettings& s) { s.quantize = false; });
    stand(10.008);
    EXPECT_TRUE(a->addMemoryCue());
    stand(10.0);
    EXPECT_FALSE(a->addMemoryCue()) << "8 ms from a point is the same point";
    stand(10.019);
    EXPECT_TRUE(a->addMemoryCue());
    stand(40);
    EXPECT_TRUE(a->addMemoryCue());
    EXPECT_EQ(a->state().memoryCues().back().start, a->duration()) << "not past the end";

    // The active loop itself is added, beside a point at its start.
    a->seek(20.0);
    a->play();
    a->toggleLoop(4);
    stand(20.0, true);
    EXPECT_TRUE(a->addMemoryCue());
    const auto& cues = a->state().memoryCues();
    ASSERT_EQ(cues.size(), 4u);
    EXPECT_EQ(cues[2].start, 20.0);
    EXPECT_EQ(cues[2].end, 22.0);
    a->pause();

    // Stepping: exactly on a cue, next is the one after; back while playing skips a beat and a half.
    stand(10.008);
    EXPECT_TRUE(a->callMemoryCue(1));
    EXPECT_NEAR(a->state().cuePoint(), 10.019, 1e-9);
    EXPECT_TRUE(a->deleteMemoryCue()) << "the cue the deck is parked on";
    EXPECT_EQ(a->state().memoryCues().size(), 3u);
    stand(20.9, true);
    EXPECT_TRUE(a->callMemoryCue(-1));
    EXPECT_NEAR(a->state().cuePoint(), 10.008, 1e-9) << "20.0 lies less than 1 s back";
    EXPECT_FALSE(a->isPlaying()) << "a recall parks the deck";
    a->loops().lastLoop.reset();
    a->callMemoryCueID(cues[1].id);
    ASSERT_TRUE(a->loops().lastLoop);
    EXPECT_EQ(a->loops().lastLoop->length, 2.0) << "a stored loop becomes the last loop";

    stand(a->duration());
    EXPECT_FALSE(a->callMemoryCue(1));
    const std::size_t count = saved.size();
    a->removeAllMemoryCues();
    a->removeAllMemoryCues();
    EXPECT_EQ(saved.size(), count + 1) << "clearing an empty list writes nothing";
}

TEST_F(DeckMemoryTest, SavedLoopsAreRecalledOnTheBeat) {
    a->seek(20.0);
    a->play();
    a->toggleLoop(4);
    a->saveLoop();
    ASSERT_EQ(a->state().savedLoops().size(), 1u);
    a->state().setLoopStart(20.03);
    a->saveLoop();
    EXPECT_EQ(a->state().savedLoops().size(), 1u) << "within 0.05 s of a saved one";
    const DJMemory::SavedLoop loop = a->state().savedLoops()[0];
    a->toggleLoop(4);

    stand(13.3, true);
    a->recallLoop(loop);
    EXPECT_NEAR(a->motion()->position(), 20.3, 1e-9) << "entered at the playhead's phase";
    EXPECT_TRUE(a->loops().isSavedLoopActive(loop));
    a->toggleSavedLoop(loop);
    EXPECT_FALSE(a->state().loopBeats());

    a->nameLoop(loop.id, QStringLiteral("Break"));
    EXPECT_EQ(a->state().savedLoops()[0].name, QStringLiteral("Break"));
    a->forgetLoop(loop.id);
    EXPECT_TRUE(a->state().savedLoops().empty());
}

}  // namespace
}  // namespace marovelle
