// How analysed grids reach a deck: adopted at once, parked under a running track, refused for
// a grid set by hand; the re-analysis on request; the grid's status; the automatic hot cues.
#include <gtest/gtest.h>

#include "DeckFixture.h"
#include "audio/deck/DeckGrid.h"
#include "audio/deck/DeckTransport.h"

namespace marovelle {
namespace {

class DeckGridTest : public test::DeckFixture {
protected:
    void SetUp() override {
        DeckFixture::SetUp();
        prefer([](DeckSettings& s) { s.autoHotCues = false; });
        ASSERT_EQ(load(*a, clickTrack(120)), true);
        a->grid().gridIsManual = false;  // as if analysed
    }

    static BeatGrid::Result grid(double firstBeat, double bpm) { return {firstBeat, bpm, 0.9, 0.8}; }
};

TEST_F(DeckGridTest, AGridArrivingUnderARunningTrackWaitsForThePause) {
    a->play();
    a->grid().applyAnalysis(a->state().waveform(), std::nullopt, grid(0.3, 121), {});
    EXPECT_EQ(a->bpm(), 120) << "never under a running track";
    EXPECT_EQ(a->state().gridAnalysisMessage(), QStringLiteral("Neues Raster bereit · wird bei SYNC oder Pause übernommen."));
    a->pause();
    EXPECT_EQ(a->bpm(), 121);
    EXPECT_EQ(a->state().gridOffset(), 0.3);
    EXPECT_EQ(a->state().gridBackup(), (DJMemory::GridBackup{0, 120}));
    EXPECT_EQ(a->state().gridAnalysisMessage(), QStringLiteral("Raster aktualisiert · vorheriges Raster gesichert."));
    EXPECT_EQ(a->grid().gridAnalysisVersion, DeckGrid::analysisVersion);

    a->grid().applyAnalysis(a->state().waveform(), std::nullopt, grid(0.1, 122), {});
    EXPECT_EQ(a->bpm(), 122);
    EXPECT_EQ(a->state().gridBackup(), (DJMemory::GridBackup{0, 120})) << "the first backup stays";

    // A grid set by hand is never replaced by analysis, also not later.
    a->setBPM(124);
    a->play();
    a->grid().applyAnalysis(a->state().waveform(), std::nullopt, grid(0.2, 125), {});
    EXPECT_FALSE(a->grid().pendingGrid);
    a->pause();
    EXPECT_EQ(a->bpm(), 124);
}

TEST_F(DeckGridTest, RestoringTheBackupAndTheStatus) {
    a->grid().applyAnalysis(a->state().waveform(), std::nullopt, grid(0.3, 121), {});
    a->play();
    a->restoreGrid();
    EXPECT_EQ(a->bpm(), 121) << "not while playing";
    a->pause();
    a->restoreGrid();
    EXPECT_EQ(a->bpm(), 120);
    EXPECT_FALSE(a->state().gridBackup());
    EXPECT_EQ(a->grid().gridStatusText(), QStringLiteral("Manuell gesetzt"));
    EXPECT_FALSE(a->grid().gridIsReliable()) << "restored grids have no confidence";

    const struct {
        std::optional<bool> manual;
        std::optional<int> version;
        bool detected;
        double confidence;
        std::optional<double> downbeat;
        QString text;
        bool reliable;
    } cases[] = {
        {std::nullopt, std::nullopt, true, 0.9, std::nullopt, QStringLiteral("Altes Raster · neu prüfen"), true},
        {false, 4, false, 0.9, std::nullopt, QStringLiteral("Kein Raster"), false},
        {false, 4, true, 0.9, 0.5, QStringLiteral("Stabiler Beat · Eins unsicher"), false},
        {false, 4, true, 0.9, 0.6, QStringLiteral("Stabiler Beat"), true},
        {false, 4, true, 0.65, std::nullopt, QStringLiteral("Unsicher · bitte prüfen"), false},
        {true, std::nullopt, true, 0.9, 0.1, QStringLiteral("Manuell gesetzt"), true},
    };
    for (const auto& c : cases) {
        a->grid().gridIsManual = c.manual;
        a->grid().gridAnalysisVersion = c.version;
        a->state().setGridDetected(c.detected);
        a->state().setGridConfidence(c.confidence);
        a->state().setGridDownbeatConfidence(c.downbeat);
        EXPECT_EQ(a->grid().gridStatusText(), c.text);
        EXPECT_EQ(a->grid().gridIsReliable(), c.reliable) << c.text.toStdString();
    }
}

TEST_F(DeckGridTest, AReanalysisIsDroppedWhenTheDeckWasUsedMeanwhile) {
    a->play();
    a->reanalyzeGrid();
    EXPECT_FALSE(a->state().isAnalyzingGrid()) << "not while playing";
    a->pause();

    a->reanalyzeGrid();
    EXPECT_TRUE(a->state().isAnalyzingGrid());
    a->nudgeGrid(0.01);
    settle();
    EXPECT_FALSE(a->state().isAnalyzingGrid());
    EXPECT_EQ(a->state().gridAnalysisMessage(), QStringLiteral("Nicht übernommen: Deck wurde bedient."));
    EXPECT_NEAR(a->state().gridOffset(), 0.01, 1e-12);

    // Undisturbed it turns the manual grid into an analysed one, keeping the manual one aside.
    a->reanalyzeGrid();
    settle();
    EXPECT_EQ(a->state().gridAnalysisMessage(), QStringLiteral("Raster neu analysiert · Cues und Loops bleiben erhalten."));
    EXPECT_EQ(a->grid().gridIsManual, false);
    EXPECT_EQ(a->grid().gridAnalysisVersion, DeckGrid::analysisVersion);
    EXPECT_EQ(a->state().gridBackup(), (DJMemory::GridBackup{0.01, 120}));
    EXPECT_NEAR(*a->bpm(), 120, 0.5);

    // A load meanwhile ends it silently.
    a->reanalyzeGrid();
    a->load(clickTrack(100));
    EXPECT_FALSE(a->state().isAnalyzingGrid());
    settle();
    EXPECT_FALSE(a->state().gridAnalysisMessage());
}

TEST_F(DeckGridTest, EmptyPadsAreFilledFromTheAnalysis) {
    prefer([](DeckSettings& s) { s.autoHotCues = true; });
    // One point a second: quiet, a drop at 60 s, a break at 88 s and the second drop at 120 s.
    Waveform waveform;
    for (int second = 0; second < 200; ++second) {
        const bool loud = (second >= 60 && second < 88) || second >= 120;
        waveform.amplitude.push_back(loud ? 1.0f : 0.2f);
        waveform.low.push_back(0.5f);
        waveform.mid.push_back(0.3f);
        waveform.high.push_back(0.2f);
    }
    a->state().setDuration(200);
    a->grid().applyAnalysis(waveform, std::nullopt, std::nullopt, {});
    const DeckState::CueSlots expected{60.0, 60.0, 88.0, 120.0};
    EXPECT_EQ(a->state().hotCues(), expected);
    EXPECT_EQ(a->state().hotCueNames()[0], QStringLiteral("Kick"));
    EXPECT_EQ(a->state().hotCueNames()[3], QStringLiteral("Drop 2"));
    EXPECT_EQ(a->state().firstKick(), 60.0);

    // One pad set: nothing is filled.
    a->state().setHotCues({std::nullopt, 3.0});
    a->grid().applyAnalysis(waveform, std::nullopt, std::nullopt, {});
    EXPECT_EQ(a->state().hotCues(), (DeckState::CueSlots{std::nullopt, 3.0}));
}

}  // namespace
}  // namespace marovelle
