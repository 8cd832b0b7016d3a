#include "audio/player/LivePlaybackTransfer.h"

#include <QPointer>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckControls.h"

namespace marovelle {

void LivePlaybackTransfer::setPreparing(bool preparing) {
    if (preparing == m_isPreparing)
        return;
    m_isPreparing = preparing;
    emit isPreparingChanged();
}

void LivePlaybackTransfer::begin(Player& player, DJDeck& deck, Completion completion) {
    if (!player.current()) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    const QUuid request = QUuid::createUuid();
    m_request = request;
    setPreparing(true);
    const QUuid listening = player.listeningSession();
    const Player::Track track = *player.current();

    QPointer<LivePlaybackTransfer> self(this);
    QPointer<Player> weakPlayer(&player);
    QPointer<DJDeck> weakDeck(&deck);
    deck.load(track, [self, weakPlayer, weakDeck, request, listening, trackID = track.id,
                      completion = std::move(completion)](bool loaded) {
        if (!self || self->m_request != request)
            return;
        self->m_request.reset();
        self->setPreparing(false);
        // The player went on meanwhile (another track, a new run of it): it keeps playing.
        if (!loaded || !weakPlayer || !weakDeck || weakPlayer->listeningSession() != listening ||
            !weakPlayer->current() || weakPlayer->current()->id != trackID) {
            if (completion)
                completion(std::nullopt);
            return;
        }
        Player& player = *weakPlayer;
        DJDeck& deck = *weakDeck;
        const double position = player.position();
        const bool playing = player.isPlaying();
        const double tempo = player.tempo();
        Player::LiveSession session = player.liveSession();
        deck.seek(position);
        // Runs the pitch's change handling too, so the deck plays at the player's speed.
        deck.controls()->setPitch(tempo);
        if (playing)
            deck.play();
        if (completion)
            completion(std::move(session));
    });
}

std::optional<LiveHandover> LivePlaybackTransfer::pick(const std::vector<LiveHandover>& handovers) {
    const bool anyPlaying = std::ranges::any_of(handovers, &LiveHandover::playing);
    const LiveHandover* best = nullptr;
    for (const LiveHandover& h : handovers) {
        if (anyPlaying && !h.playing)
            continue;
        if (!best || h.gain > best->gain)
            best = &h;
    }
    return best ? std::optional<LiveHandover>(*best) : std::nullopt;
}

}  // namespace marovelle
