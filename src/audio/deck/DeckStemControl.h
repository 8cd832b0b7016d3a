#pragma once

#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "audio/deck/DeckState.h"
#include "audio/stems/StemAudio.h"
#include "audio/stems/StemMixState.h"

namespace marovelle {

class DJDeck;
class TrackAudio;

// The deck's three channel knobs as EQ or as stem controls, the stems it plays and how they
// are mixed, prepared or found in the stem cache.
class DeckStemControl {
public:
    explicit DeckStemControl(DJDeck& deck) : m_deck(deck) {}

    void setMixerMode(DeckState::MixerMode mode);
    void setLowerStem(StemAudio::Part part);
    void setStemGain(StemAudio::Part part, double gain);
    void toggleStem(StemAudio::Part part, bool solo);
    void setStemMix(const DeckState::StemGains& gains);
    void prepareStems(StemAudio::Quality quality);
    void prepareStemsIfPossible();
    // A controller's channel knob at 0…1, with soft pickup.
    void setChannelKnob(int knob, double value);
    std::optional<QString> stemMixLabel() const;
    void checkCachedStems(const std::shared_ptr<TrackAudio>& audio);
    void installStems(const std::shared_ptr<StemAudio>& stems);
    void applyStemMix(const StemMixState& mix);
    // Drops the stems and every piece of stem state.
    void resetStems();

    const StemMixState& mix() const { return m_mix; }
    const std::shared_ptr<StemAudio>& stemAudio() const { return m_stemAudio; }

private:
    DJDeck& m_deck;
    StemMixState m_mix;
    std::shared_ptr<StemAudio> m_stemAudio;
    QUuid m_request = QUuid::createUuid();
    std::set<int> m_pickup;
    std::map<int, double> m_previous;
};

}  // namespace marovelle
