#include "audio/midi/DeckLights.h"

#include "audio/deck/DJDeck.h"

namespace marovelle {

DeckLights DeckLights::from(const DJDeck& deck) {
    DeckLights l;
    l.loaded = deck.track().has_value();
    l.playing = deck.isPlaying();
    l.sync = deck.state().syncState() != DJDeck::SyncState::off;
    return l;
}

}  // namespace marovelle
