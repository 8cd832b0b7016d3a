#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

#include "audio/player/LivePlaybackTransfer.h"
#include "audio/player/Player.h"

namespace marovelle {

class DJEngine;
class DJSettings;
class UIState;

// Follows the UI state's DJ mode. Entering it starts the engine's audio and moves the
// player's track onto deck A at the same place; leaving it hands the louder deck's track back
// to the player, with the queue the player had, and stops the audio. Main thread only.
class DJModeSwitch : public QObject {
    Q_OBJECT

public:
    DJModeSwitch(UIState& ui, Player& player, DJEngine& engine, DJSettings& settings, QObject* parent = nullptr);

    // What each deck would hand back now: its track, place, playing state and gain toward
    // the master; decks without a loaded track are left out.
    std::vector<LiveHandover> handovers() const;

private:
    void enter();
    void leave();

    QPointer<UIState> m_ui;
    QPointer<Player> m_player;
    QPointer<DJEngine> m_engine;
    QPointer<DJSettings> m_settings;
    LivePlaybackTransfer m_transfer;
    // The player's queue while its track is on a deck.
    std::optional<Player::LiveSession> m_session;
};

}  // namespace marovelle
