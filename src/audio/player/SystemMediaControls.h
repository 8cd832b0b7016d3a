#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/player/SystemMediaTransport.h"
#include "platform/media/MediaSession.h"

namespace marovelle {

class DJEngine;
class Player;

// The library player in the desktop's Now Playing entry and under its media keys. It gives
// way to the DJ side: while the DJ console or party mode shows, a DJ deck plays or the mix is
// recorded, every command is off and the entry is withdrawn. Bursts of changes make one
// refresh. The application owns the one instance; main thread only.
class SystemMediaControls : public QObject {
    Q_OBJECT

public:
    // What besides the player decides whether the desktop may control it.
    struct Gate {
        // The UI state: any of its changes refreshes; once it is gone nothing is allowed.
        QObject* ui = nullptr;
        // False while the DJ console or party mode shows.
        std::function<bool()> uiAllows;
        // Its decks and recorder; once it is gone nothing is allowed.
        DJEngine* engine = nullptr;
    };

    // Covers for the entry are written into `artworkFolder`.
    SystemMediaControls(MediaSession& session, QString artworkFolder, QObject* parent = nullptr);
    ~SystemMediaControls() override;

    // Once; a second call while installed does nothing.
    void install(Player& player, Gate gate);
    // Removes the commands and withdraws the entry.
    void uninstall();
    bool isInstalled() const { return m_transport != nullptr; }
    SystemMediaTransport* transport() const { return m_transport.get(); }

    // What a media command and a position change from the desktop do, with their answers.
    MediaSession::Status handleCommand(SystemMediaTransport::Action action);
    MediaSession::Status handlePositionChange(double seconds);

    void update();
    bool isUpdateScheduled() const { return m_updateScheduled; }
    bool hasPublished() const { return m_hasPublished; }
    int refreshCount() const { return m_refreshes; }
    const std::shared_ptr<const MediaArtwork>& artwork() const { return m_artwork; }

public slots:
    // Asks for one refresh on a later turn of the main thread.
    void scheduleUpdate();

private:
    void clearNowPlaying();

    MediaSession& m_session;
    QString m_artworkFolder;
    std::unique_ptr<SystemMediaTransport> m_transport;
    std::vector<QMetaObject::Connection> m_subscriptions;
    bool m_updateScheduled = false;
    bool m_hasPublished = false;
    bool m_positionJumped = false;
    int m_refreshes = 0;
    std::shared_ptr<const MediaArtwork> m_artwork;
    qint64 m_artworkSource = 0;  // the player image the artwork was made from
};

}  // namespace marovelle
