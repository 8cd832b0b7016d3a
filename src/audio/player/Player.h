#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

#include "audio/deck/PlayerTrack.h"
#include "audio/player/PlaybackMarker.h"
#include "library/model/Job.h"

namespace marovelle {

struct LiveHandover;

// The library player. For now it keeps and publishes its state (queue, order, hand-queued
// marks, position, tempo); the audio itself comes later.
class Player : public QObject {
    Q_OBJECT

public:
    // The track the player queues and plays; the decks load the same record.
    using Track = PlayerTrack;

    enum class RepeatMode { off, all, one };

    // Where a queue came from; `id` only for the two playlist kinds.
    struct QueueSource {
        enum Kind { playlist, smartPlaylist, library, community, selection, sets };
        Kind kind = library;
        QUuid id;
        bool operator==(const QueueSource&) const = default;
    };

    // The queue state right before a hand-queue edit, for its undo.
    struct QueueSnapshot {
        std::vector<Track> queue;
        std::vector<QUuid> order;
        QSet<QUuid> manualIDs;
        QSet<QUuid> guestIDs;
        QSet<QUuid> excludedIDs;
        std::optional<QUuid> currentID;
        bool operator==(const QueueSnapshot&) const = default;
    };

    // The queue state handed over to the DJ decks, kept to put the queue back afterwards.
    struct LiveSession {
        std::vector<Track> queue;
        std::vector<QUuid> order;
        QSet<QUuid> manualIDs;
        QSet<QUuid> guestIDs;
        QSet<QUuid> excludedIDs;
        QueueSource source;
        QString name;
        bool operator==(const LiveSession&) const = default;
    };

    explicit Player(QObject* parent = nullptr);

    // The lower-case file extensions the player plays.
    static const QSet<QString>& playableExtensions() { return Job::playableExtensions(); }

    // The current track's identifier and playing flag, for views that need nothing else.
    PlaybackMarker* marker() const { return m_marker; }

    const std::optional<Track>& current() const { return m_current; }
    void setCurrent(const std::optional<Track>& track);
    bool isPlaying() const { return m_isPlaying; }
    void setPlaying(bool playing);
    bool shuffle() const { return m_shuffle; }
    RepeatMode repeatMode() const { return m_repeatMode; }
    bool autoMix() const { return m_autoMix; }
    // The play order of the queue, as track ids.
    const std::vector<QUuid>& order() const { return m_order; }
    const std::vector<Track>& queue() const { return m_queue; }
    const QueueSource& queueSource() const { return m_queueSource; }
    const QString& queueName() const { return m_queueName; }
    // Queued by hand (play next, add to queue); added from outside the source; taken out
    // of the play order by hand.
    const QSet<QUuid>& manualIDs() const { return m_manualIDs; }
    const QSet<QUuid>& guestIDs() const { return m_guestIDs; }
    const QSet<QUuid>& excludedIDs() const { return m_excludedIDs; }
    // Last known position in seconds.
    double time() const { return m_time; }
    void setTime(double seconds) { m_time = seconds; }
    // Tempo offset in percent: the rate is 1 + tempo / 100.
    double tempo() const { return m_tempo; }
    void setTempo(double percent);
    // Renewed by every load of a track, not by a resume.
    const QUuid& listeningSession() const { return m_listeningSession; }

    // Makes `queue` (or the track alone) the queue and plays `track`, clearing the hand-queue
    // marks; when it is already current it resumes where it stands.
    void play(const Track& track, const std::vector<Track>& queue, const QueueSource& source, const QString& name);
    // Puts the track directly after the current one; with nothing loaded it starts a queue
    // of its own ("Warteschlange").
    void playNext(const Track& track);
    // Appends the track to what plays next; with nothing loaded as `playNext`.
    void enqueue(const Track& track);
    // The tracks after the current one in the play order.
    std::vector<Track> upNext() const;
    QueueSnapshot queueSnapshot() const;
    // Puts the snapshot back while its current track still plays, else only takes `added`
    // out of what plays next.
    void undoQueueChange(const QueueSnapshot& snapshot, const QUuid& added);
    void undoInsert(const QueueSnapshot& snapshot, const QUuid& added) { undoQueueChange(snapshot, added); }
    // Takes an upcoming track out of the play order and its hand-queued mark; anything else stays.
    void removeFromUpNext(const QUuid& id);
    void removeUpcoming(const QUuid& id) { removeFromUpNext(id); }
    // The queue state for the DJ decks; the player stops afterwards.
    LiveSession liveSession();
    LiveSession handOver() { return liveSession(); }
    // Takes playback back from the decks: the queue handed over before (none: a queue of
    // the track alone), with the deck's track current at its place and playing state.
    void resumeLive(const LiveSession& session, const LiveHandover& handover);

    void pause();
    void resume();
    // Unloads: nothing current, nothing playing, tempo back to 0.
    void stop();
    void next();
    void previous();
    bool canGoNext() const;
    // off -> all -> one -> off; stored under "playerRepeat".
    void cycleRepeat();
    void setShuffle(bool on);
    void setAutoMix(bool on);

signals:
    void currentChanged();
    void isPlayingChanged();
    void shuffleChanged();
    void repeatModeChanged();
    void autoMixChanged();
    void orderChanged();
    void queueChanged();
    void manualIDsChanged();
    void tempoChanged();

private:
    PlaybackMarker* m_marker;
    std::optional<Track> m_current;
    bool m_isPlaying = false;
    bool m_shuffle = false;
    RepeatMode m_repeatMode = RepeatMode::off;
    bool m_autoMix = false;
    std::vector<QUuid> m_order;
    std::vector<Track> m_queue;
    QueueSource m_queueSource;
    QString m_queueName;
    QSet<QUuid> m_manualIDs;
    QSet<QUuid> m_guestIDs;
    QSet<QUuid> m_excludedIDs;
    double m_time = 0;
    double m_tempo = 0;
    QUuid m_listeningSession = QUuid::createUuid();

    std::optional<qsizetype> placeInOrder() const;
    void playID(const QUuid& id);
    // Makes the track current and starts it from the beginning.
    void load(const Track& track);
    void startQueue(const Track& track);
    void addGuest(const Track& track);
    void setQueue(std::vector<Track> queue);
    void setOrder(std::vector<QUuid> order);
    void setManualIDs(QSet<QUuid> ids);
    // The queue's ids without the excluded ones; shuffled, the current track may lead.
    void rebuildOrder(bool keepCurrentFirst);
};

}  // namespace marovelle
