#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "audio/resume/SessionResumePlan.h"
#include "audio/resume/SessionSnapshotStore.h"
#include "platform/work/Clock.h"

namespace marovelle {

class BackgroundWork;
class DJEngine;
class Player;
class SessionKeeper;

// Lets the user go on where the last run stopped: reads the last session once and offers
// it, keeps this run's session on disk through its keeper, restores an accepted offer into
// the library player or onto the DJ decks, and writes the session one last time at quit.
// The application owns the one centre; main thread only.
class SessionResumeCenter : public QObject {
    Q_OBJECT
public:
    enum class Result { notStarted, nothingPlayable, playerReady, partyReady, decksReady };

    struct Services {
        QPointer<Player> player;
        QPointer<DJEngine> engine;
        // Which part of the application is in use now.
        std::function<SessionSnapshot::Mode()> mode;
        // What the saved tracks are now: the library and the recorded sets.
        std::function<SessionTrackLookup()> lookup;
        // Shows party mode or DJ mode for a resume; showing it starts the engine's audio.
        std::function<void(SessionSnapshot::Mode)> showMode;
    };

    SessionResumeCenter(SessionSnapshotStore store, Clock& clock, BackgroundWork& work,
                        std::function<QDateTime()> wallClock = [] { return QDateTime::currentDateTimeUtc(); },
                        QObject* parent = nullptr);
    ~SessionResumeCenter() override;

    // Reads the offer, makes the keeper and follows the player and the decks. Once.
    void attach(Services services);
    bool isAttached() const { return m_keeper != nullptr; }
    SessionKeeper* keeper() const { return m_keeper.get(); }

    const std::optional<SessionResumePlan>& offer() const { return m_offer; }
    bool resuming() const { return m_resuming; }

    std::optional<SessionSnapshot> capture() const;
    bool isMoving() const;
    bool hasMovedOn() const;
    // A playback value changed: the keeper hears of it, and a started track withdraws the offer.
    void sessionChanged();
    void rebuildOffer();
    // `done` hears how it went (at once when it did not start).
    void resume(std::function<void(Result)> done);
    void dismiss();
    // The last write at quit, marked as ended cleanly.
    void finishAtQuit();

signals:
    void offerChanged();
    void resumingChanged();

private:
    void loadOffer();
    void setOffer(std::optional<SessionResumePlan> offer);
    void waitForEngine(int polls, SessionSnapshot snapshot, SessionTrackLookup lookup, std::function<void(Result)> done);
    bool restorePlayer(const SessionSnapshot::PlayerPart& part, const SessionTrackLookup& lookup);
    bool restoreParty(const SessionSnapshot& snapshot, const SessionTrackLookup& lookup);
    int restoreDecks(const std::vector<SessionSnapshot::DeckPart>& decks, const SessionTrackLookup& lookup);
    bool restorePlayerFromDecks(const SessionSnapshot& snapshot, const SessionTrackLookup& lookup);

    SessionSnapshotStore m_store;
    Clock& m_clock;
    BackgroundWork& m_work;
    std::function<QDateTime()> m_wallClock;
    Services m_services;
    std::unique_ptr<SessionKeeper> m_keeper;
    std::optional<SessionSnapshot> m_pending;
    std::optional<SessionResumePlan> m_offer;
    bool m_resuming = false;
};

}  // namespace marovelle
