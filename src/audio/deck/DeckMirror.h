#pragma once

#include <QUuid>

#include <map>
#include <optional>

#include "b2b/protocol/B2BAsset.h"
#include "b2b/protocol/B2BDeckState.h"
#include "b2b/protocol/B2BParameter.h"
#include "b2b/protocol/B2BPlayhead.h"
#include "b2b/protocol/B2BTrack.h"
#include "library/model/Waveform.h"

namespace marovelle {

class DJDeck;
struct PlayerTrack;

// A deck in a back-to-back session: the host deck describes itself to the guest, and the
// guest's deck mirrors the host's from the states, assets and waveforms it receives.
class DeckMirror {
public:
    explicit DeckMirror(DJDeck& deck) : m_deck(deck) {}

    B2BDeckState b2bState(double now) const;
    std::map<QString, double> b2bParameters() const;
    void applyB2BParameter(B2BParameter parameter, double value);
    void applyB2BState(const B2BDeckState& state, std::optional<double> hostTime, std::optional<double> arrival,
                       double delay);
    void applyB2BWaveformData(const B2BAsset& asset);
    void adoptB2BWaveform(const Waveform& waveform, const QUuid& id, const QUuid& generation);

    // The wire record of a deck's track.
    static B2BTrack b2bTrack(const PlayerTrack& track);

    QUuid b2bGeneration = QUuid::createUuid();
    B2BPlayhead b2bPlayhead;
    std::optional<QUuid> b2bDetailWaveformID;

private:
    DJDeck& m_deck;
};

}  // namespace marovelle
