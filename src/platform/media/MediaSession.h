#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "platform/media/MediaArtwork.h"

namespace marovelle {

class MprisPlayerAdaptor;

// The desktop's Now Playing entry and media keys: MPRIS on a D-Bus bus. The service
// "org.mpris.MediaPlayer2.marovelle" is on the bus exactly while Now Playing information is
// set; then clients read the root and player interfaces and call their methods, which reach
// the handlers set here. Without a bus it does nothing. Main thread only.
class MediaSession : public QObject {
    Q_OBJECT

public:
    enum class Command { play, pause, togglePlayPause, nextTrack, previousTrack, stop, changePlaybackPosition };
    static constexpr int commandCount = 7;
    // What a handler answers; the numbers are those media frameworks use.
    enum class Status { success = 0, noSuchContent = 100, commandFailed = 200 };
    enum class PlaybackState { playing = 1, paused = 2, stopped = 3 };

    struct NowPlaying {
        QString title;
        QString identifier;  // the track's id, an upper-case UUID
        std::optional<QString> artist;
        std::optional<QString> album;
        double elapsed = 0;  // seconds
        double rate = 0;     // 0 while paused
        double defaultRate = 1;
        bool isLiveStream = false;
        std::optional<double> duration;  // seconds
        std::shared_ptr<const MediaArtwork> artwork;
        bool operator==(const NowPlaying&) const = default;
    };

    using Handler = std::function<Status()>;
    using PositionHandler = std::function<Status(double seconds)>;

    static const QString serviceName;
    static const QString objectPath;

    explicit MediaSession(QDBusConnection bus, QObject* parent = nullptr);
    // Leaves the bus.
    ~MediaSession() override;

    // A command arriving while enabled reaches its handler; a disabled or unhandled one does nothing.
    void setHandler(Command command, Handler handler);
    void setPositionHandler(PositionHandler handler);
    void removeHandlers();
    void setEnabled(Command command, bool enabled);
    bool isEnabled(Command command) const { return m_enabled[std::size_t(command)]; }
    // What clients read as the position at any moment; without it, the last published elapsed time.
    void setPositionSource(std::function<double()> source) { m_positionSource = std::move(source); }

    // Publishes the entry (joining the bus), or withdraws it (none).
    void setNowPlaying(std::optional<NowPlaying> info);
    const std::optional<NowPlaying>& nowPlaying() const { return m_info; }
    void setPlaybackState(PlaybackState state);
    PlaybackState playbackState() const { return m_state; }
    // Tells clients that the position jumped.
    void announceSeek(double seconds);
    // Whether the service is on the bus now.
    bool isPublished() const { return m_published; }

    // What the interfaces show and do; the D-Bus adaptors call these.
    QVariantMap metadata() const;
    QString playbackStatus() const;
    double rate() const;
    double position() const;
    void perform(Command command);
    void seekBy(double seconds);
    void setPosition(const QString& trackPath, double seconds);
    // The object path a client names the current track by.
    static QString trackPath(const QString& identifier);

signals:
    // A client asked to bring the application to the front.
    void raiseRequested();

private:
    QVariantMap playerProperties() const;
    void scheduleChanges();
    void sendChanges();
    void announce(const QString& interface, const QVariantMap& changed);

    QDBusConnection m_bus;
    bool m_objectRegistered = false;
    bool m_published = false;
    std::array<Handler, commandCount> m_handlers{};
    std::array<bool, commandCount> m_enabled{};
    PositionHandler m_positionHandler;
    std::function<double()> m_positionSource;
    std::optional<NowPlaying> m_info;
    PlaybackState m_state = PlaybackState::stopped;
    QVariantMap m_sent;
    bool m_changesScheduled = false;
    MprisPlayerAdaptor* m_playerAdaptor = nullptr;
};

}  // namespace marovelle
