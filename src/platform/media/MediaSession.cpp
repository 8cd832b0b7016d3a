#include "platform/media/MediaSession.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <algorithm>
#include <cmath>

#include "platform/media/MprisPlayerAdaptor.h"
#include "platform/media/MprisRootAdaptor.h"

namespace marovelle {

const QString MediaSession::serviceName = QStringLiteral("org.mpris.MediaPlayer2.marovelle");
const QString MediaSession::objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
}  // namespace

MediaSession::MediaSession(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {
    new MprisRootAdaptor(this);
    m_playerAdaptor = new MprisPlayerAdaptor(this);
    if (m_bus.isConnected())
        m_objectRegistered = m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors);
}

MediaSession::~MediaSession() {
    setNowPlaying(std::nullopt);
    if (m_objectRegistered)
        m_bus.unregisterObject(objectPath);
}

void MediaSession::setHandler(Command command, Handler handler) { m_handlers[std::size_t(command)] = std::move(handler); }

void MediaSession::setPositionHandler(PositionHandler handler) { m_positionHandler = std::move(handler); }

void MediaSession::removeHandlers() {
    m_handlers = {};
    m_positionHandler = {};
}

void MediaSession::setEnabled(Command command, bool enabled) {
    m_enabled[std::size_t(command)] = enabled;
    scheduleChanges();
}

void MediaSession::setNowPlaying(std::optional<NowPlaying> info) {
    m_info = std::move(info);
    if (m_info && !m_published && m_objectRegistered) {
        // A second running copy takes a name of its own, as MPRIS asks.
        m_published = m_bus.registerService(serviceName) ||
                      m_bus.registerService(serviceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()));
        // Clients read everything when the name appears; changes are told from here on.
        if (m_published)
            m_sent = playerProperties();
    } else if (!m_info && m_published) {
        m_bus.unregisterService(serviceName);
        m_bus.unregisterService(serviceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()));
        m_published = false;
        m_sent.clear();
    }
    scheduleChanges();
}

void MediaSession::setPlaybackState(PlaybackState state) {
    m_state = state;
    scheduleChanges();
}

void MediaSession::announceSeek(double seconds) {
    if (m_published)
        emit m_playerAdaptor->Seeked(qlonglong(std::max(seconds, 0.0) * 1e6));
}

QString MediaSession::trackPath(const QString& identifier) {
    QString id = identifier;
    id.remove(u'-').remove(u'{').remove(u'}');
    return QStringLiteral("/app/marovelle/track/") + id;
}

QVariantMap MediaSession::metadata() const {
    QVariantMap map;
    if (!m_info) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackPath(m_info->identifier))));
    map.insert(QStringLiteral("xesam:title"), m_info->title);
    if (m_info->artist)
        map.insert(QStringLiteral("xesam:artist"), QStringList{*m_info->artist});
    if (m_info->album)
        map.insert(QStringLiteral("xesam:album"), *m_info->album);
    if (m_info->duration)
        map.insert(QStringLiteral("mpris:length"), qlonglong(std::llround(*m_info->duration * 1e6)));
    if (m_info->artwork)
        map.insert(QStringLiteral("mpris:artUrl"), m_info->artwork->url().toString());
    return map;
}

QString MediaSession::playbackStatus() const {
    switch (m_state) {
        case PlaybackState::playing: return QStringLiteral("Playing");
        case PlaybackState::paused: return QStringLiteral("Paused");
        case PlaybackState::stopped: break;
    }
    return QStringLiteral("Stopped");
}

double MediaSession::rate() const {
    if (!m_info)
        return 1;
    // MPRIS has no rate 0: a paused player shows its normal rate.
    return m_info->rate > 0 ? m_info->rate : m_info->defaultRate;
}

double MediaSession::position() const {
    if (m_positionSource)
        return std::max(m_positionSource(), 0.0);
    return m_info ? m_info->elapsed : 0;
}

void MediaSession::perform(Command command) {
    const Handler& handler = m_handlers[std::size_t(command)];
    if (isEnabled(command) && handler)
        handler();
}

void MediaSession::seekBy(double seconds) {
    if (!isEnabled(Command::changePlaybackPosition) || !m_positionHandler || !std::isfinite(seconds))
        return;
    const double target = position() + seconds;
    // Past the end MPRIS moves on to the next track.
    if (m_info && m_info->duration && target > *m_info->duration) {
        perform(Command::nextTrack);
        return;
    }
    m_positionHandler(std::max(target, 0.0));
}

void MediaSession::setPosition(const QString& trackPath, double seconds) {
    if (!isEnabled(Command::changePlaybackPosition) || !m_positionHandler || !m_info ||
        trackPath != MediaSession::trackPath(m_info->identifier))
        return;
    if (!(seconds >= 0) || (m_info->duration && seconds > *m_info->duration))
        return;
    m_positionHandler(seconds);
}

QVariantMap MediaSession::playerProperties() const {
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Rate"), rate()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanGoNext"), isEnabled(Command::nextTrack)},
        {QStringLiteral("CanGoPrevious"), isEnabled(Command::previousTrack)},
        {QStringLiteral("CanPlay"), isEnabled(Command::play)},
        {QStringLiteral("CanPause"), isEnabled(Command::pause)},
        {QStringLiteral("CanSeek"), isEnabled(Command::changePlaybackPosition)},
    };
}

void MediaSession::scheduleChanges() {
    if (!m_published || m_changesScheduled)
        return;
    // A refresh sets many values at once; clients hear of them in one signal.
    m_changesScheduled = true;
    QMetaObject::invokeMethod(this, &MediaSession::sendChanges, Qt::QueuedConnection);
}

void MediaSession::sendChanges() {
    m_changesScheduled = false;
    if (!m_published)
        return;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (m_sent.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_sent = now;
    if (!changed.isEmpty())
        announce(playerInterface, changed);
}

void MediaSession::announce(const QString& interface, const QVariantMap& changed) {
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}

}  // namespace marovelle
