#pragma once

#include <optional>
#include <vector>

#include "audio/deck/StructureMarker.h"

namespace marovelle {

class DJDeck;

// Where a track may be mixed: the intro-end and outro-start marks with their suggestions, the
// markers the waveform views draw, and the queries of the Auto-DJ.
class DeckMarks {
public:
    explicit DeckMarks(DJDeck& deck) : m_deck(deck) {}

    bool setMixMark(bool outro, std::optional<double> at);
    void clearMixMark(bool outro);
    void nudgeMixMark(bool outro, int bars);
    bool adoptMixMarks();

    std::optional<double> mixMark(bool outro) const;
    std::optional<double> suggestedMixMark(bool outro) const;
    double mixInPoint() const;
    std::optional<double> outroLength() const;
    double transitionStart(double length) const;
    double estimatedTransitionStart(double length) const;
    double beatPhase() const;
    std::optional<double> nextDrop() const;
    // The detected markers plus both marks (set, or suggested as estimated), by time.
    void refreshMarkers();

    std::vector<StructureMarker> detectedMarkers;

private:
    DJDeck& m_deck;
};

}  // namespace marovelle
