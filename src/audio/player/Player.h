#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "audio/deck/PlayerTrack.h"
#include "audio/player/LiveHandover.h"
#include "audio/player/PlaybackMarker.h"
#include "audio/player/PlayerOutput.h"
#include "library/model/Job.h"
#include "library/model/Waveform.h"
#include "platform/work/ClockTimer.h"

namespace marovelle {

class AppSettings;
class BackgroundWork;
class Clock;
class PlayerAudio;
class TrackAudio;

// The library player: plays the library's own files one at a time from a queue taken from a
// source list, in order or shuffled, with repeat, play-next, auto-mix and crossfade, and
// publishes what it does. Files are opened and decoded off the main thread; everything else
// runs on the main thread.
class Player : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QString title READ currentTitle NOTIFY currentChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(double tempo READ tempo WRITE setTempo NOTIFY tempoChanged)
    Q_PROPERTY(bool shuffle READ shuffle WRITE setShuffle NOTIFY shuffleChanged)
    Q_PROPERTY(bool autoMix READ autoMix WRITE setAutoMix NOTIFY autoMixChanged)
    Q_PROPERTY(double crossfade READ crossfade WRITE setCrossfade NOTIFY crossfadeChanged)
    Q_PROPERTY(bool isMixing READ isMixing NOTIFY isMixingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(QString queueName READ queueName NOTIFY queueNameChanged)

public:
    // The track the player queues and plays; the decks load the same record.
    using Track = PlayerTrack;

    enum class RepeatMode { off, all, one };
    // "off", "all", "one"; the stored form.
    static QString rawValue(RepeatMode mode);
    // Exactly one of the three stored forms; anything else is none.
    static std::optional<RepeatMode> repeatMode(const QString& raw);
    // "Wiederholen aus", "Alle wiederholen", "Titel wiederholen" in the interface language.
    static QString label(RepeatMode mode);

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

    // Everything the session resume keeps of the player: its tracks (`SessionState`), or, for
    // the snapshot taken at every change, their identities shared with the player, so that
    // taking one on the main thread copies no tracks (`SessionIDs`).
    template <typename Queue>
    struct SessionOf {
        QueueSource source;
        QString name;
        Queue queue;
        std::vector<QUuid> order;
        QSet<QUuid> manualIDs;
        QSet<QUuid> guestIDs;
        QSet<QUuid> excludedIDs;
        Track current;
        double position = 0;  // seconds
        bool operator==(const SessionOf&) const = default;
    };
    using SessionState = SessionOf<std::vector<Track>>;
    using SessionIDs = SessionOf<std::shared_ptr<const std::vector<QUuid>>>;
    static SessionIDs identitiesOf(const SessionState& state);

    // What the player is handed by the application; every part may be left out.
    struct Services {
        // Where files sound; none: offline, rendered only through `output().render`.
        AudioHardware* hardware = nullptr;
        PlayerOutput::DeviceChoice device;
        // The volume's home ("playerVolume"); none: 0.85 and never stored.
        AppSettings* settings = nullptr;
        // Asked before local playback starts; none: always allowed.
        std::function<bool()> localPlaybackAllowed;
        // Progress credits: listened seconds, a played track, an auto-mix, a track queued next.
        std::function<void(double seconds)> addListening;
        std::function<void(int points)> recordTrackPlayed;
        std::function<void(int points)> recordCrossfade;
        std::function<void(int points)> recordQueuedNext;
        // Loads a cover image; the answer comes later on the main thread (a null image when it failed).
        std::function<void(const QUrl& url, std::function<void(const QImage&)> done)> artworkImage;
    };

    // What one tick of the position ticker takes.
    static constexpr int kTickMs = 100;
    // Tracks played past this count as played.
    static constexpr double kPlayedAfter = 30.0;
    // Leaving a track from here on counts as a skip.
    static constexpr double kSkipAfter = 3.0;
    // `previous` restarts a track played longer than this.
    static constexpr double kRestartAfter = 3.0;
    // Positions stay this far before the end.
    static constexpr double kEndMargin = 0.05;
    // The auto-mix clean-up follows the fade by this much.
    static constexpr double kMixCleanupSlack = 0.15;
    // Points of the analysis' waveform.
    static constexpr int kWaveformPoints = 480;

    Player(Clock& clock, BackgroundWork& work, Services services, QObject* parent = nullptr);
    // Offline, without settings, gate or credits.
    Player(Clock& clock, BackgroundWork& work, QObject* parent = nullptr);
    ~Player() override;

    // The application's player, the default of the views' "player" where no window above
    // handed one in. Only the application sets it, to the one player it owns; held weakly.
    static Player* registered();
    static void setRegistered(Player* player);

    // The lower-case file extensions the player plays.
    static const QSet<QString>& playableExtensions() { return Job::playableExtensions(); }

    PlayerOutput& output() { return *m_output; }
    // What rows and menus follow instead of the whole player.
    PlaybackMarker* marker() const { return m_marker; }

    // Published state.
    const std::optional<Track>& current() const { return m_current; }
    void setCurrent(const std::optional<Track>& track);
    QString currentTitle() const { return m_current ? m_current->title : QString(); }
    bool isPlaying() const { return m_isPlaying; }
    void setPlaying(bool playing);
    double duration() const { return m_duration; }
    const std::optional<Waveform>& waveform() const { return m_waveform; }
    const QImage& artwork() const { return m_artwork; }
    const std::optional<double>& bpm() const { return m_bpm; }
    const std::vector<Track>& queue() const { return m_queue; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    const QueueSource& source() const { return m_source; }
    const QString& queueName() const { return m_queueName; }
    // The play order of the queue, as track ids.
    const std::vector<QUuid>& order() const { return m_order; }
    bool shuffle() const { return m_shuffle; }
    RepeatMode repeatMode() const { return m_repeatMode; }
    bool autoMix() const { return m_autoMix; }
    // Overlap of an auto-mix in seconds.
    double crossfade() const { return m_crossfade; }
    // Tempo offset in percent: the rate is 1 + tempo / 100.
    double tempo() const { return m_tempo; }
    // Queued by hand (play next, add to queue, move to next); added from outside the source;
    // taken out of the play order by hand.
    const QSet<QUuid>& manualIDs() const { return m_manualIDs; }
    const QSet<QUuid>& guestIDs() const { return m_guestIDs; }
    const QSet<QUuid>& excludedIDs() const { return m_excludedIDs; }
    bool isMixing() const { return m_isMixing; }
    double volume() const { return m_volume; }
    bool isMuted() const { return m_isMuted; }
    const std::optional<double>& liveVolume() const { return m_liveVolume; }

    // Last known position in seconds (kept by the ticker, not published).
    double time() const { return m_time; }
    // The position right now: the open file's, else the last known one.
    double position() const;
    // Renewed by every load of a track, each rewind from the end and each repeat-one restart.
    const QUuid& listeningSession() const { return m_listeningSession; }
    // The open file and the one fading out during an auto-mix.
    const std::shared_ptr<PlayerAudio>& audio() const { return m_audio; }
    const std::shared_ptr<PlayerAudio>& fadingOut() const { return m_fadingOut; }

    // Told when a track counts as played, when it is left early, and after seeks and restarts.
    std::function<void(const QUuid&)> onTrackPlayed;
    std::function<void(const QUuid&)> onTrackSkipped;
    std::function<void()> onPlaybackPositionChanged;

    // Settings (the first four are stored).
    void setShuffle(bool on);
    void setRepeatMode(RepeatMode mode);
    // off -> all -> one -> off.
    void cycleRepeatMode();
    void setAutoMix(bool on);
    void setCrossfade(double seconds);
    void setTempo(double percent);
    void setVolume(double volume);
    // Puts the volume on the open file and into the settings; ends a live volume.
    void applyVolume();
    // A volume control being moved: heard at once, `volume` untouched until `applyVolume`.
    void setLiveVolume(double volume);
    void setMuted(bool muted);
    // `bpm` at the tempo; none without `bpm`.
    std::optional<double> effectiveBPM() const;
    bool isPlayingTrack(const QUuid& id) const { return m_isPlaying && m_current && m_current->id == id; }

    // Transport.
    // Makes `queue` (or the track alone) the queue and plays `track`; when it is already loaded
    // it resumes where it stands.
    void play(const Track& track, const std::vector<Track>& queue, const QueueSource& source, const QString& name);
    // Opens a track; plays it when `play`; fades it in over `fadeIn` seconds (auto-mix).
    void load(const Track& track, bool play, double fadeIn = 0);
    void resume();
    void pause();
    // Forgets the current track.
    void stop();
    void seek(double seconds);
    // The external preview's pause.
    void pauseForExternalPreview() { pause(); }

    // Queue and play order.
    void rebuildOrder(bool keepCurrentFirst);
    std::optional<qsizetype> currentIndex() const;
    bool hasNext() const;
    std::optional<QUuid> nextID() const;
    void next();
    void previous();
    void playTrack(const QUuid& id);
    // The tracks after the current one in the play order.
    std::vector<Track> upNext() const;
    std::vector<Track> currentAndUpNext() const;
    std::optional<Track> nextTrack() const;
    int upcomingManualCount() const;
    // Appends the track to what plays; with nothing loaded it starts a queue of its own.
    void enqueue(const Track& track);
    // Puts the track directly after the current one; with nothing loaded as `enqueue`.
    void playNext(const Track& track);
    void moveToNext(const QUuid& id);
    // Takes an upcoming track out of the play order and its hand-queued mark.
    void removeFromUpNext(const QUuid& id);
    // Takes back what was queued by hand; the list goes on.
    void clearManualQueue();

    // Queue sessions.
    QueueSnapshot queueSnapshot() const;
    // Puts the snapshot back while its current track still plays, else only takes `added`
    // out of what plays next.
    void undoQueueChange(const QueueSnapshot& snapshot, const QUuid& added);
    // The queue state for the DJ decks; the player stops afterwards.
    LiveSession liveSession();
    // Puts the queue back and loads the handed-back track; false (and nothing changed) when
    // its id is not in the kept order.
    bool takeOver(const LiveHandover& handover, const LiveSession& session);
    std::optional<SessionState> sessionState() const;
    // The same state as identities, for the session snapshot taken at every change.
    std::optional<SessionIDs> sessionIDs() const;
    // Stops, puts the state back (repairing what does not fit) and loads its track paused.
    void restore(const SessionState& state);

    // Follows a recomputed source list without disturbing what was queued by hand.
    void sourceListChanged(const std::vector<Track>& list, const QueueSource& source);
    // New metadata of a track: the queue entries and, when it is current, the current track.
    void updateTrack(const Track& track);

signals:
    // Any published change.
    void changed();
    void currentChanged();
    void isPlayingChanged();
    void durationChanged();
    void waveformChanged();
    void artworkChanged();
    void bpmChanged();
    void queueChanged();
    void lastErrorChanged();
    void sourceChanged();
    void queueNameChanged();
    void orderChanged();
    void shuffleChanged();
    void repeatModeChanged();
    void autoMixChanged();
    void crossfadeChanged();
    void tempoChanged();
    void manualIDsChanged();
    void isMixingChanged();
    void volumeChanged();

private:
    // The load in flight.
    struct PendingLoad {
        quint64 serial = 0;
        Track track;
        double fadeIn = 0;
        std::optional<double> seek;
    };

    // Stores a published value and announces a real change.
    template <typename T>
    void publish(T& field, T value, void (Player::*signal)()) {
        if (field == value)
            return;
        field = std::move(value);
        emit(this->*signal)();
        emit changed();
    }
    void setQueue(std::vector<Track> queue);
    static std::shared_ptr<const std::vector<QUuid>> identities(const std::vector<Track>& tracks);
    void setOrder(std::vector<QUuid> order);
    void setManualIDs(QSet<QUuid> ids);
    void setMixing(bool mixing);
    void setLastError(std::optional<QString> error);
    void syncMarker();

    bool localPlaybackAllowed() const;
    double rate() const { return 1 + m_tempo / 100; }
    float effectiveVolume() const;
    void finishLoad(quint64 serial, std::shared_ptr<TrackAudio> track);
    void decodeEnded(const std::shared_ptr<TrackAudio>& track);
    void startAnalysis(const Track& track);
    void fail(const QString& text);
    void reportSkip(const Track& next, bool crossfading);
    void countPlay(const std::optional<QUuid>& id);
    void startTicker();
    void stopTicker();
    void tick();
    void trackDidFinish(PlayerAudio& finished);

    void startMix();
    void endMix(const std::shared_ptr<PlayerAudio>& outgoing);
    void stopFade();
    std::vector<QUuid> shuffled(std::vector<QUuid> ids) const;
    std::optional<Track> queued(const QUuid& id) const;
    // Starts a queue of one track, "Warteschlange", with nothing loaded.
    void startQueue(const Track& track);
    void addGuest(const Track& track);

    Clock& m_clock;
    BackgroundWork& m_work;
    Services m_services;
    std::unique_ptr<PlayerOutput> m_output;

    std::optional<Track> m_current;
    bool m_isPlaying = false;
    PlaybackMarker* m_marker;
    double m_time = 0;
    double m_duration = 0;
    std::optional<Waveform> m_waveform;
    QImage m_artwork;
    std::optional<double> m_bpm;
    std::vector<Track> m_queue;
    // The queue's identities, rebuilt with it and handed out shared.
    std::shared_ptr<const std::vector<QUuid>> m_queueIDs = std::make_shared<const std::vector<QUuid>>();
    std::optional<QString> m_lastError;
    QueueSource m_source;
    QString m_queueName;
    std::vector<QUuid> m_order;
    bool m_shuffle = false;
    RepeatMode m_repeatMode = RepeatMode::off;
    bool m_autoMix = false;
    double m_crossfade = 6.0;
    double m_tempo = 0;
    QSet<QUuid> m_manualIDs;
    bool m_isMixing = false;
    double m_volume = 0.85;
    std::optional<double> m_liveVolume;
    bool m_isMuted = false;
    QPointer<AppSettings> m_settings;
    std::shared_ptr<PlayerAudio> m_audio;
    std::shared_ptr<PlayerAudio> m_fadingOut;
    bool m_mixStarted = false;
    QUuid m_listeningSession = QUuid::createUuid();
    bool m_playCounted = false;
    ClockTimer m_ticker;
    double m_lastTick = 0;
    QSet<QUuid> m_excludedIDs;
    QSet<QUuid> m_guestIDs;
    // Stands for the waveform and artwork work of the latest load: a newer load or a stop
    // moves it on, and results of another number are dropped.
    quint64 m_loadTask = 0;
    std::optional<PendingLoad> m_loading;
    quint64 m_loadSerial = 0;
    // The pending clean-ups of auto-mixes, cancelled when the player goes.
    std::vector<Clock::Handle> m_mixCleanups;
    mutable std::mt19937 m_random;
};

}  // namespace marovelle
