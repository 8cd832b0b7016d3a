// The player's model, settings and transport: loading, the ticker, the end of a track and the
// auto-mix. The queue and its sessions are in PlayerQueue.cpp.
#include "audio/player/Player.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

#include "audio/core/TrackAudio.h"
#include "audio/player/PlaybackMarker.h"
#include "audio/player/PlayerAudio.h"
#include "library/settings/AppSettings.h"
#include "library/settings/StoredValue.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

QPointer<Player> g_registered;

void store(const char* key, const QVariant& value) { stored::userDefaults().setValue(QLatin1String(key), value); }

QString localPath(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

QString unplayableText() { return localizedText(QStringLiteral("Diese Datei kann der eingebaute Player nicht abspielen.")); }

// Why the output did not start, as the player bar says it.
QString outputText(AudioStreamError error) {
    if (error == AudioStreamError::deviceMissing)
        return localizedText(QStringLiteral("Es ist kein Audioausgang verfügbar."));
    return audioStreamErrorDescription(error);
}

}  // namespace

// MARK: model

QString Player::rawValue(RepeatMode mode) {
    switch (mode) {
        case RepeatMode::all: return QStringLiteral("all");
        case RepeatMode::one: return QStringLiteral("one");
        case RepeatMode::off: break;
    }
    return QStringLiteral("off");
}

std::optional<Player::RepeatMode> Player::repeatMode(const QString& raw) {
    for (const RepeatMode mode : {RepeatMode::off, RepeatMode::all, RepeatMode::one})
        if (raw == rawValue(mode))
            return mode;
    return std::nullopt;
}

QString Player::label(RepeatMode mode) {
    switch (mode) {
        case RepeatMode::all: return localizedText(QStringLiteral("Alle wiederholen"));
        case RepeatMode::one: return localizedText(QStringLiteral("Titel wiederholen"));
        case RepeatMode::off: break;
    }
    return localizedText(QStringLiteral("Wiederholen aus"));
}

Player::Player(Clock& clock, BackgroundWork& work, Services services, QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_work(work),
      m_services(std::move(services)),
      m_output(std::make_unique<PlayerOutput>(clock, m_services.hardware, m_services.device)),
      m_marker(new PlaybackMarker(this)),
      m_queueName(localizedText(QStringLiteral("Alle Titel"))),
      m_settings(m_services.settings),
      m_ticker(clock, [this] { tick(); }),
      m_random(std::random_device{}()) {
    m_volume = m_settings ? m_settings->playerVolume() : 0.85;
    const QSettings defaults = stored::userDefaults();
    m_shuffle = stored::boolean(defaults.value(QStringLiteral("playerShuffle"))).value_or(false);
    m_repeatMode = repeatMode(stored::text(defaults.value(QStringLiteral("playerRepeat"))).value_or(QString()))
                       .value_or(RepeatMode::off);
    m_autoMix = stored::boolean(defaults.value(QStringLiteral("playerAutoMix"))).value_or(false);
    m_crossfade = stored::number(defaults.value(QStringLiteral("playerCrossfade"))).value_or(6.0);
}

Player::Player(Clock& clock, BackgroundWork& work, QObject* parent) : Player(clock, work, Services(), parent) {}

Player::~Player() {
    // The clean-ups hold outgoing files; none may run once the player is gone.
    for (const Clock::Handle handle : m_mixCleanups)
        m_clock.cancel(handle);
    m_ticker.stop();
    m_fadingOut.reset();
    m_audio.reset();
}

Player* Player::registered() {
    return g_registered.data();
}

void Player::setRegistered(Player* player) {
    g_registered = player;
}

void Player::syncMarker() {
    m_marker->setCurrentID(m_current ? std::optional<QUuid>(m_current->id) : std::nullopt);
    m_marker->setPlaying(m_isPlaying);
}

void Player::setCurrent(const std::optional<Track>& track) {
    publish(m_current, track, &Player::currentChanged);
    syncMarker();
}

void Player::setPlaying(bool playing) {
    publish(m_isPlaying, playing, &Player::isPlayingChanged);
    syncMarker();
}

void Player::setQueue(std::vector<Track> queue) {
    if (queue == m_queue)
        return;
    // Before announcing: a snapshot taken on the signal sees the new queue.
    m_queueIDs = identities(queue);
    m_queue = std::move(queue);
    emit queueChanged();
    emit changed();
}

void Player::setOrder(std::vector<QUuid> order) { publish(m_order, std::move(order), &Player::orderChanged); }

void Player::setManualIDs(QSet<QUuid> ids) { publish(m_manualIDs, std::move(ids), &Player::manualIDsChanged); }

void Player::setMixing(bool mixing) { publish(m_isMixing, mixing, &Player::isMixingChanged); }

void Player::setLastError(std::optional<QString> error) {
    publish(m_lastError, std::move(error), &Player::lastErrorChanged);
}

// MARK: settings

void Player::setShuffle(bool on) {
    publish(m_shuffle, on, &Player::shuffleChanged);
    store("playerShuffle", on);
    rebuildOrder(true);
}

void Player::setRepeatMode(RepeatMode mode) {
    publish(m_repeatMode, mode, &Player::repeatModeChanged);
    store("playerRepeat", rawValue(mode));
}

void Player::cycleRepeatMode() {
    setRepeatMode(m_repeatMode == RepeatMode::off   ? RepeatMode::all
                  : m_repeatMode == RepeatMode::all ? RepeatMode::one
                                                    : RepeatMode::off);
}

void Player::setAutoMix(bool on) {
    publish(m_autoMix, on, &Player::autoMixChanged);
    store("playerAutoMix", on);
}

void Player::setCrossfade(double seconds) {
    publish(m_crossfade, seconds, &Player::crossfadeChanged);
    store("playerCrossfade", seconds);
}

void Player::setTempo(double percent) {
    publish(m_tempo, percent, &Player::tempoChanged);
    if (m_audio)
        m_audio->setRate(rate());
}

void Player::setVolume(double volume) {
    publish(m_volume, volume, &Player::volumeChanged);
    applyVolume();
}

float Player::effectiveVolume() const {
    if (m_isMuted)
        return 0;
    return float(m_liveVolume.value_or(m_volume));
}

void Player::applyVolume() {
    m_liveVolume.reset();
    if (m_audio)
        m_audio->setVolume(effectiveVolume());
    if (m_settings && m_settings->playerVolume() != m_volume)
        m_settings->setPlayerVolume(m_volume);
}

void Player::setLiveVolume(double volume) {
    m_liveVolume = std::clamp(volume, 0.0, 1.0);
    if (m_audio)
        m_audio->setVolume(effectiveVolume());
}

void Player::setMuted(bool muted) {
    m_isMuted = muted;
    if (m_audio)
        m_audio->setVolume(effectiveVolume());
}

std::optional<double> Player::effectiveBPM() const {
    if (!m_bpm)
        return std::nullopt;
    return *m_bpm * rate();
}

double Player::position() const { return m_audio ? m_audio->currentTime() : m_time; }

bool Player::localPlaybackAllowed() const {
    return !m_services.localPlaybackAllowed || m_services.localPlaybackAllowed();
}

// MARK: loading

void Player::load(const Track& track, bool play, double fadeIn) {
    if (play && !localPlaybackAllowed())
        return;
    reportSkip(track, fadeIn > 0);
    ++m_loadTask;
    // A hard start silences what plays; an auto-mix has moved it to `fadingOut` already.
    if (fadeIn == 0) {
        stopFade();
        if (m_audio)
            m_audio->stop();
    }
    m_audio.reset();
    stopTicker();
    m_mixStarted = false;
    m_playCounted = false;
    m_listeningSession = QUuid::createUuid();
    if (m_manualIDs.contains(track.id)) {
        QSet<QUuid> manual = m_manualIDs;
        manual.remove(track.id);
        setManualIDs(std::move(manual));
    }
    ++m_loadSerial;
    m_loading = PendingLoad{m_loadSerial, track, fadeIn, std::nullopt};

    setCurrent(track);
    publish(m_duration, 0.0, &Player::durationChanged);
    m_time = 0;
    publish(m_waveform, std::optional<Waveform>(), &Player::waveformChanged);
    publish(m_artwork, QImage(), &Player::artworkChanged);
    publish(m_bpm, track.analysis ? track.analysis->bpm : std::nullopt, &Player::bpmChanged);
    setLastError(std::nullopt);
    setPlaying(play);

    const quint64 serial = m_loadSerial;
    m_work.run(
        BackgroundWork::Priority::normal,
        [path = localPath(track.url)] {
            auto opened = TrackAudio::open(path);
            return opened ? *opened : std::shared_ptr<TrackAudio>();
        },
        this, [this, serial](std::shared_ptr<TrackAudio> audio) { finishLoad(serial, std::move(audio)); });
    startAnalysis(track);
}

void Player::finishLoad(quint64 serial, std::shared_ptr<TrackAudio> track) {
    // A newer load or a stop overtook this one.
    if (!m_loading || m_loading->serial != serial) {
        if (track)
            track->cancel();
        return;
    }
    const PendingLoad pending = *std::exchange(m_loading, std::nullopt);
    std::shared_ptr<PlayerAudio> audio =
        track ? m_output->open(track, pending.fadeIn > 0 ? 0.0f : effectiveVolume()) : nullptr;
    if (!audio) {
        fail(unplayableText());
        return;
    }
    // Decoding fills the track while it already plays.
    m_work.run(
        BackgroundWork::Priority::normal, [track] { track->decode(); }, this,
        [this, weak = std::weak_ptr<TrackAudio>(track)] { decodeEnded(weak.lock()); });
    audio->onFinish = [this](PlayerAudio& finished) {
        if (m_audio.get() == &finished)
            trackDidFinish(finished);
    };
    audio->setRate(rate());
    m_audio = audio;
    publish(m_duration, audio->duration(), &Player::durationChanged);
    if (pending.seek) {
        const double position = std::clamp(*pending.seek, 0.0, std::max(0.0, audio->duration() - kEndMargin));
        audio->setCurrentTime(position);
        m_time = position;
    }
    if (!m_isPlaying || !localPlaybackAllowed())
        return;
    if (const auto started = m_output->start(); !started) {
        setPlaying(false);
        setLastError(outputText(started.error()));
        return;
    }
    audio->play();
    if (pending.fadeIn > 0)
        audio->setVolume(effectiveVolume(), pending.fadeIn);
    startTicker();
}

void Player::fail(const QString& text) {
    m_audio.reset();
    setPlaying(false);
    setLastError(text);
}

void Player::decodeEnded(const std::shared_ptr<TrackAudio>& track) {
    if (!track || !m_audio || m_audio->track() != track || track->isCancelled())
        return;
    const std::int64_t frames = track->decoded()->load(std::memory_order_acquire);
    // A file whose sound track held nothing readable.
    if (frames < 1) {
        fail(unplayableText());
        return;
    }
    publish(m_duration, m_audio->duration(), &Player::durationChanged);
    // The waveform and tempo come from the audio that plays; nothing reads the file twice.
    const double seconds = double(frames) / track->sampleRate();
    m_work.run(
        BackgroundWork::Priority::background,
        [track, seconds] {
            const TrackAudio::WaveformResult result = track->makeWaveform(4.0 * kWaveformPoints / seconds, true);
            return std::pair(result.waveform ? std::optional(result.waveform->reduced(kWaveformPoints)) : std::nullopt,
                             result.estimatedBPM);
        },
        this,
        [this, task = m_loadTask, id = m_current ? m_current->id : QUuid()](
            const std::pair<std::optional<Waveform>, std::optional<double>>& analysis) {
            if (task != m_loadTask || !m_current || m_current->id != id)
                return;
            publish(m_waveform, analysis.first, &Player::waveformChanged);
            if (!m_bpm)
                publish(m_bpm, analysis.second, &Player::bpmChanged);
        });
}

void Player::startAnalysis(const Track& track) {
    m_work.run(
        BackgroundWork::Priority::background,
        [path = localPath(track.url)] {
            QImage image;
            if (const auto bytes = AudioFileDecoder::embeddedPicture(path))
                image.loadFromData(*bytes);
            return image;
        },
        this, [this, task = m_loadTask, track](const QImage& image) {
            if (task != m_loadTask || !m_current || m_current->id != track.id)
                return;
            // A cover set by a metadata update meanwhile stays.
            if (m_current->artworkURL == track.artworkURL)
                publish(m_artwork, image, &Player::artworkChanged);
        });
}

// MARK: transport

void Player::resume() {
    if (!localPlaybackAllowed())
        return;
    if (m_audio) {
        if (m_audio->currentTime() >= m_audio->duration() - kEndMargin) {
            m_audio->setCurrentTime(0);
            m_listeningSession = QUuid::createUuid();
        }
        if (const auto started = m_output->start(); !started) {
            setLastError(outputText(started.error()));
            return;
        }
        // With a file open, the only error left is the device's, which has passed now.
        setLastError(std::nullopt);
        m_audio->play();
        setPlaying(true);
        startTicker();
    } else if (m_loading) {
        setPlaying(true);
    }
}

void Player::pause() {
    stopFade();
    if (m_audio) {
        m_audio->pause();
        m_time = m_audio->currentTime();
    }
    setPlaying(false);
    stopTicker();
}

void Player::stop() {
    ++m_loadTask;
    m_loading.reset();
    stopFade();
    if (m_audio)
        m_audio->stop();
    m_audio.reset();
    setCurrent(std::nullopt);
    setPlaying(false);
    m_time = 0;
    publish(m_duration, 0.0, &Player::durationChanged);
    publish(m_waveform, std::optional<Waveform>(), &Player::waveformChanged);
    publish(m_artwork, QImage(), &Player::artworkChanged);
    publish(m_bpm, std::optional<double>(), &Player::bpmChanged);
    stopTicker();
    // A stopped player leaves the device to the DJ decks and everyone else.
    m_output->releaseWhenIdle();
}

void Player::seek(double seconds) {
    if (!std::isfinite(seconds))
        return;
    if (m_audio) {
        const double position = std::max(std::min(std::max(m_duration - kEndMargin, 0.0), seconds), 0.0);
        m_audio->setCurrentTime(position);
        m_time = position;
    } else if (m_loading) {
        m_loading->seek = std::max(seconds, 0.0);
        m_time = std::max(seconds, 0.0);
    }
    if (onPlaybackPositionChanged)
        onPlaybackPositionChanged();
}

void Player::reportSkip(const Track& next, bool crossfading) {
    if (crossfading || m_playCounted || !m_current || m_current->id == next.id)
        return;
    if (position() >= kSkipAfter && onTrackSkipped)
        onTrackSkipped(m_current->id);
}

void Player::countPlay(const std::optional<QUuid>& id) {
    if (m_services.recordTrackPlayed)
        m_services.recordTrackPlayed(2);
    if (id && onTrackPlayed)
        onTrackPlayed(*id);
}

void Player::startTicker() {
    m_lastTick = double(m_clock.now()) / 1000;
    m_ticker.startEvery(kTickMs);
}

void Player::stopTicker() { m_ticker.stop(); }

void Player::tick() {
    if (!m_audio)
        return;
    m_time = m_audio->currentTime();
    if (!m_isPlaying)
        return;
    const double now = double(m_clock.now()) / 1000;
    const double elapsed = std::max(now - m_lastTick, 0.0);
    m_lastTick = now;
    if (m_services.addListening)
        m_services.addListening(elapsed * m_audio->rate());
    if (!m_playCounted && m_time > kPlayedAfter) {
        m_playCounted = true;
        countPlay(m_current ? std::optional(m_current->id) : std::nullopt);
    }
    if (m_autoMix && !m_mixStarted && m_repeatMode != RepeatMode::one && m_crossfade * 3.0 < m_duration &&
        m_duration - m_crossfade <= m_time)
        startMix();
}

void Player::trackDidFinish(PlayerAudio& finished) {
    if (!m_playCounted) {
        m_playCounted = true;
        countPlay(m_current ? std::optional(m_current->id) : std::nullopt);
    }
    if (m_repeatMode == RepeatMode::one) {
        m_listeningSession = QUuid::createUuid();
        finished.setCurrentTime(0);
        finished.play();
        if (onPlaybackPositionChanged)
            onPlaybackPositionChanged();
        return;
    }
    if (hasNext()) {
        next();
        return;
    }
    // The end of the queue: the track stays, and a resume starts it again.
    setPlaying(false);
    m_time = m_duration;
    stopTicker();
}

// MARK: auto-mix

void Player::startMix() {
    const std::optional<QUuid> id = nextID();
    if (!id)
        return;
    const std::optional<Track> track = queued(*id);
    if (!track || !m_audio)
        return;
    const std::shared_ptr<PlayerAudio> outgoing = m_audio;
    m_mixStarted = true;
    // Its natural end no longer moves the queue on.
    outgoing->onFinish = nullptr;
    outgoing->setVolume(0, m_crossfade);
    m_fadingOut = outgoing;
    setMixing(true);
    if (!m_playCounted && m_current)
        countPlay(m_current->id);
    // The wrap of a shuffled repeat: a fresh order for the next cycle, led by the track that
    // plays now, so that the cycle plays every entry.
    if (!m_order.empty() && *id == m_order.front() && m_repeatMode == RepeatMode::all && m_shuffle) {
        std::vector<QUuid> order = shuffled(m_order);
        std::erase(order, *id);
        order.insert(order.begin(), *id);
        setOrder(std::move(order));
    }
    load(*track, true, m_crossfade);
    if (m_services.recordCrossfade)
        m_services.recordCrossfade(3);
    auto handle = std::make_shared<Clock::Handle>(0);
    *handle = m_clock.after(int(std::lround((m_crossfade + kMixCleanupSlack) * 1000)), [this, outgoing, handle] {
        std::erase(m_mixCleanups, *handle);
        endMix(outgoing);
    });
    m_mixCleanups.push_back(*handle);
}

void Player::endMix(const std::shared_ptr<PlayerAudio>& outgoing) {
    if (m_fadingOut == outgoing)
        stopFade();
}

void Player::stopFade() {
    if (m_fadingOut) {
        m_fadingOut->stop();
        m_fadingOut.reset();
    }
    setMixing(false);
}

}  // namespace marovelle
