#include "audio/player/SystemMediaControls.h"

#include <QBuffer>
#include <QImage>
#include <QMetaMethod>

#include <cmath>

#include "audio/deck/DJDeck.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/EngineStatus.h"
#include "audio/player/Player.h"

namespace marovelle {

namespace {

using Command = MediaSession::Command;
using Action = SystemMediaTransport::Action;

constexpr std::pair<Command, Action> plainCommands[] = {
    {Command::play, Action::play},
    {Command::pause, Action::pause},
    {Command::togglePlayPause, Action::togglePlayPause},
    {Command::nextTrack, Action::nextTrack},
    {Command::previousTrack, Action::previousTrack},
    {Command::stop, Action::stop},
};

// The cover as the desktop shows it: a JPEG of at most 600 pixels on its longer side.
QByteArray coverBytes(const QImage& image) {
    constexpr int largest = 600;
    const QImage scaled = image.width() > largest || image.height() > largest
                              ? image.scaled(largest, largest, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : image;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "JPG", 90);
    return bytes;
}

}  // namespace

SystemMediaControls::SystemMediaControls(MediaSession& session, QString artworkFolder, QObject* parent)
    : QObject(parent), m_session(session), m_artworkFolder(std::move(artworkFolder)) {}

SystemMediaControls::~SystemMediaControls() { uninstall(); }

void SystemMediaControls::install(Player& player, Gate gate) {
    if (m_transport)
        return;
    m_transport = std::make_unique<SystemMediaTransport>(
        player, [ui = QPointer<QObject>(gate.ui), uiAllows = gate.uiAllows, engine = QPointer<DJEngine>(gate.engine)] {
            if (!ui || !engine)
                return false;
            if (uiAllows && !uiAllows())
                return false;
            if (engine->deckA()->isPlaying() || engine->deckB()->isPlaying())
                return false;
            return !engine->status()->isRecording();
        });

    const auto refresh = [this] { scheduleUpdate(); };
    m_subscriptions.push_back(connect(&player, &Player::changed, this, refresh));
    // Any change of the UI state may open or close the DJ console or party mode.
    if (gate.ui) {
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("scheduleUpdate()"));
        const QMetaObject* ui = gate.ui->metaObject();
        for (int i = 0; i < ui->propertyCount(); ++i) {
            if (const QMetaProperty property = ui->property(i); property.hasNotifySignal())
                m_subscriptions.push_back(connect(gate.ui, property.notifySignal(), this, slot));
        }
    }
    if (gate.engine) {
        m_subscriptions.push_back(connect(gate.engine->deckA(), &DJDeck::isPlayingChanged, this, refresh));
        m_subscriptions.push_back(connect(gate.engine->deckB(), &DJDeck::isPlayingChanged, this, refresh));
        m_subscriptions.push_back(connect(gate.engine->status(), &EngineStatus::isRecordingChanged, this, refresh));
    }
    player.onPlaybackPositionChanged = [self = QPointer<SystemMediaControls>(this)] {
        if (!self)
            return;
        self->m_positionJumped = true;
        self->scheduleUpdate();
    };

    for (const auto& [command, action] : plainCommands)
        m_session.setHandler(command, [this, action] { return handleCommand(action); });
    m_session.setPositionHandler([this](double seconds) { return handlePositionChange(seconds); });
    m_session.setPositionSource([this] { return m_transport ? m_transport->player.position() : 0.0; });
    update();
}

void SystemMediaControls::uninstall() {
    if (!m_transport)
        return;
    m_transport->player.onPlaybackPositionChanged = nullptr;
    for (const QMetaObject::Connection& connection : m_subscriptions)
        disconnect(connection);
    m_subscriptions.clear();
    m_session.removeHandlers();
    m_session.setPositionSource({});
    for (const auto& entry : plainCommands)
        m_session.setEnabled(entry.first, false);
    m_session.setEnabled(Command::changePlaybackPosition, false);
    m_transport.reset();
    clearNowPlaying();
}

MediaSession::Status SystemMediaControls::handleCommand(SystemMediaTransport::Action action) {
    const MediaSession::Status status =
        m_transport ? m_transport->perform(action) : MediaSession::Status::commandFailed;
    update();
    return status;
}

MediaSession::Status SystemMediaControls::handlePositionChange(double seconds) {
    MediaSession::Status status = MediaSession::Status::commandFailed;
    if (!m_transport)
        status = MediaSession::Status::commandFailed;
    else if (!m_transport->isActive())
        status = MediaSession::Status::noSuchContent;
    else if (std::isfinite(seconds) && seconds >= 0 && m_transport->player.duration() > 0) {
        m_transport->player.seek(seconds);
        status = MediaSession::Status::success;
    }
    update();
    return status;
}

void SystemMediaControls::scheduleUpdate() {
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_updateScheduled = false;
            update();
        },
        Qt::QueuedConnection);
}

void SystemMediaControls::update() {
    if (!m_transport)
        return;
    ++m_refreshes;
    const Player& player = m_transport->player;
    const bool active = m_transport->isActive();
    for (const auto& entry : plainCommands)
        m_session.setEnabled(entry.first, active);
    m_session.setEnabled(Command::nextTrack, active && player.hasNext());
    m_session.setEnabled(Command::changePlaybackPosition, active && player.duration() > 0);

    std::optional<MediaSession::NowPlaying> info = m_transport->nowPlayingInfo();
    if (!info) {
        clearNowPlaying();
        return;
    }
    // The cover is written anew only for another image.
    const QImage& image = player.artwork();
    const qint64 source = image.isNull() ? 0 : image.cacheKey();
    if (source != m_artworkSource) {
        m_artworkSource = source;
        m_artwork = source ? MediaArtwork::write(coverBytes(image), source, m_artworkFolder) : nullptr;
    }
    info->artwork = m_artwork;
    const double elapsed = info->elapsed;
    m_session.setNowPlaying(std::move(info));
    m_session.setPlaybackState(player.isPlaying() ? MediaSession::PlaybackState::playing
                                                  : MediaSession::PlaybackState::paused);
    if (std::exchange(m_positionJumped, false))
        m_session.announceSeek(elapsed);
    m_hasPublished = true;
}

void SystemMediaControls::clearNowPlaying() {
    if (!m_hasPublished)
        return;
    m_session.setPlaybackState(MediaSession::PlaybackState::stopped);
    m_session.setNowPlaying(std::nullopt);
    m_artwork.reset();
    m_artworkSource = 0;
    m_hasPublished = false;
}

}  // namespace marovelle
