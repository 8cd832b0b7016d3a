#pragma once

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

#include "library/analysis/BeatGrid.h"
#include "library/model/Waveform.h"

namespace marovelle {

class DJDeck;

// A deck's beat grid: the tempo and one downbeat, edited by hand or tapped, adopted from
// analysis, and the values measured in it (beats, bars, quantized positions).
class DeckGrid {
public:
    // The analysis version an adopted grid records.
    static constexpr int analysisVersion = 4;

    struct BeatCount {
        int bar = 0;
        int beat = 0;
        int phrase = 0;
        bool operator==(const BeatCount&) const = default;
    };

    explicit DeckGrid(DJDeck& deck) : m_deck(deck) {}

    // --- manual edits
    void setBPM(double bpm);
    void scaleBPM(double factor);
    void setGridHere();
    void nudgeGrid(double seconds);
    void shiftDownbeat(int beats);
    void restoreGrid();
    void tapTempo();

    // --- measuring in the grid
    std::optional<double> secondsPerBeat() const;
    std::optional<double> effectiveBPM() const;
    std::optional<double> quantizeStep() const;
    double quantize(double position) const;
    std::optional<BeatCount> beatCount(double position) const;
    QString gridStatusText() const;
    bool gridIsReliable() const;

    // --- analysis
    // The one entry of analysis results: waveform, tempo, grid and the artwork to show.
    void applyAnalysis(const std::optional<Waveform>& waveform, std::optional<double> bpm,
                       const std::optional<BeatGrid::Result>& grid, const QImage& artwork);
    void adoptGrid(const BeatGrid::Result& result);
    // Adopts the grid that waited for a pause or SYNC, when there is one.
    bool adoptPendingGrid();
    void reanalyzeGrid();
    // Markers and first kick after the grid or waveform changed.
    void refreshGridDerived();
    // A load starts the grid afresh.
    void resetForLoad();
    // The tempo the sync checks use: a waiting grid's, else the deck's.
    std::optional<double> checkedBPM() const;

    std::optional<bool> gridIsManual;
    std::optional<int> gridAnalysisVersion;
    int gridRevision = 0;
    std::optional<BeatGrid::Result> pendingGrid;

private:
    void markManual();
    void fillAutomaticHotCues();

    DJDeck& m_deck;
    std::vector<double> m_taps;
};

}  // namespace marovelle
