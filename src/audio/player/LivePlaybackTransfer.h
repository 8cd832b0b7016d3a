#pragma once

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

#include "audio/player/LiveHandover.h"
#include "audio/player/Player.h"

namespace marovelle {

class DJDeck;

// Moves the player's track onto a DJ deck at the same place, tempo and playing state, and
// hands the player's queue state to the caller. Main thread only.
class LivePlaybackTransfer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPreparing READ isPreparing NOTIFY isPreparingChanged)

public:
    using Completion = std::function<void(std::optional<Player::LiveSession>)>;

    explicit LivePlaybackTransfer(QObject* parent = nullptr) : QObject(parent) {}

    // True while a hand-over waits for the deck's load.
    bool isPreparing() const { return m_isPreparing; }
    const std::optional<QUuid>& request() const { return m_request; }

    // Loads the player's current track onto the deck. `completion` runs at most once: at
    // once with none when nothing is loaded, else when the load ends; never for a hand-over
    // that a newer one replaced or whose transfer is gone.
    void begin(Player& player, DJDeck& deck, Completion completion);
    // Drops the hand-over that waits for its deck: the player keeps its track.
    void cancel() {
        m_request.reset();
        setPreparing(false);
    }

    // The playing deck with the greatest gain (the first among equals); among all decks
    // when none plays.
    static std::optional<LiveHandover> pick(const std::vector<LiveHandover>& handovers);

signals:
    void isPreparingChanged();

private:
    void setPreparing(bool preparing);

    bool m_isPreparing = false;
    std::optional<QUuid> m_request;
};

}  // namespace marovelle
