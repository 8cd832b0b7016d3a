#include "audio/preview/TrackPreviewPlayer.h"

#include "text/TextLookup.h"
#include "audio/core/TrackAudio.h"
#include "audio/engine/DJEngine.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/preview/CuePreviewAudio.h"
#include "audio/preview/DevicePreviewAudio.h"
#include "platform/audio/AudioHardware.h"
#include "platform/work/BackgroundWork.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace marovelle {

namespace {

double storedVolume(const QSettings& defaults) {
    bool ok = false;
    const double value = defaults.value(TrackPreviewPlayer::kVolumeKey).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0.65;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

TrackPreviewPlayer::TrackPreviewPlayer(AudioHardware& hardware, BackgroundWork& work, QSettings* defaults,
                                       const DJSettings* djSettings, QObject* parent)
    : QObject(parent),
      hardware_(hardware),
      work_(work),
      ownDefaults_(defaults ? nullptr : std::make_unique<QSettings>()),
      defaults_(defaults ? defaults : ownDefaults_.get()),
      standardDefaults_(defaults == nullptr) {
    outputUID_ = defaults_->value(kOutputKey).toString();
    volume_ = storedVolume(*defaults_);

    devices = [this] { return AudioOutputDevice::all(hardware_); };
    defaultDevice = [this] { return AudioOutputDevice::defaultOutputID(hardware_); };
    // The current DJ engine tells these; without it the DJ mode is closed: no set output and no
    // headphone path.
    actualMainDevice = [] {
        const DJEngine* engine = DJEngine::current();
        if (!engine || engine->isOffline())
            return std::optional<std::uint32_t>();
        if (engine->masterDevice())
            return engine->masterDevice();
        const std::optional<std::uint32_t> current = engine->outputDevice();
        return current && *current != 0 ? current : std::nullopt;
    };
    // Follows the DJ headphones as the DJ settings hold them.
    sharedHeadphones = [djSettings = QPointer<const DJSettings>(djSettings)] {
        if (!djSettings)
            return QString();
        const DJSettings& settings = *djSettings;
        switch (settings.headphoneRouting()) {
        case HeadphoneRouting::channels:
        case HeadphoneRouting::split:
            return kCuePreviewOutputID;
        case HeadphoneRouting::device:
            return settings.headphoneDeviceUID();
        case HeadphoneRouting::off:
            break;
        }
        return QString();
    };
    cuePath = [] {
        const DJEngine* engine = DJEngine::current();
        return engine ? CuePreviewPath::forEngine(engine->previewEngine()) : std::nullopt;
    };
    openAudio = [this](const QString& path, const QString& outputID, std::function<void(OpenResult)> done) {
        openDefault(path, outputID, std::move(done));
    };
}

TrackPreviewPlayer::~TrackPreviewPlayer() {
    for (const std::uint64_t token : listeners_)
        hardware_.removeListener(token);
    if (audio_)
        audio_->stop();
}

void TrackPreviewPlayer::setOutputUID(const QString& uid) {
    if (uid == outputUID_)
        return;
    stop();
    outputUID_ = uid;
    defaults_->setValue(kOutputKey, uid);
    refreshDevices();
    emit changed();
}

void TrackPreviewPlayer::setVolume(double volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
    if (audio_)
        audio_->setVolume(static_cast<float>(volume_));
    defaults_->setValue(kVolumeKey, volume_);
    emit changed();
}

QString TrackPreviewPlayer::effectiveOutputUID() const {
    if (!outputUID_.isEmpty())
        return outputUID_;
    return standardDefaults_ && sharedHeadphones ? sharedHeadphones() : QString();
}

bool TrackPreviewPlayer::followsHeadphones() const {
    return outputUID_.isEmpty() && standardDefaults_ && sharedHeadphones && !sharedHeadphones().isEmpty();
}

std::optional<AudioOutputDevice> TrackPreviewPlayer::resolvedOutput() const {
    const QString id = effectiveOutputUID();
    if (id == kCuePreviewOutputID) {
        if (!standardDefaults_ || !cuePath)
            return std::nullopt;
        if (const auto path = cuePath())
            return path->device;
        return std::nullopt;
    }
    if (id.isEmpty() || !mainID_)
        return std::nullopt;
    for (const AudioOutputDevice& device : outputs_)
        if (device.uid == id && device.id != *mainID_)
            return device;
    return std::nullopt;
}

double TrackPreviewPlayer::seekTime(double fraction, double duration) {
    if (!std::isfinite(fraction) || !std::isfinite(duration) || !(duration > 0))
        return 0;
    return std::clamp(fraction, 0.0, 1.0) * std::max(duration - 0.02, 0.0);
}

void TrackPreviewPlayer::refreshDevices() {
    std::vector<AudioOutputDevice> list = devices ? devices() : std::vector<AudioOutputDevice>{};
    std::optional<std::uint32_t> main = actualMainDevice ? actualMainDevice() : std::nullopt;
    if (!main) {
        for (const AudioOutputDevice& device : list)
            if (device.uid == mainOutputUID_) {
                main = device.id;
                break;
            }
    }
    if (!main && defaultDevice)
        main = defaultDevice();
    bool different = false;
    if (mainID_ != main) {
        mainID_ = main;
        different = true;
    }
    if (outputs_ != list) {
        outputs_ = std::move(list);
        different = true;
    }
    if (different)
        emit changed();
    if ((isPlaying_ || isLoading_ || trackID_) && !resolvedOutput()) {
        stop();
        error_ = localizedText(QStringLiteral("Vorhören gestoppt: Die separate Audioausgabe ist nicht mehr verfügbar."));
        emit changed();
    }
}

void TrackPreviewPlayer::attach(const QString& mainOutputUID) {
    if (mainOutputUID != mainOutputUID_ && trackID_)
        stop();
    mainOutputUID_ = mainOutputUID;
    refreshDevices();
    if (!listeners_.empty())
        return;
    QPointer<TrackPreviewPlayer> guard(this);
    const auto listener = [guard] {
        QMetaObject::invokeMethod(
            guard.data(), [guard] { if (guard) guard->refreshDevices(); }, Qt::QueuedConnection);
    };
    listeners_.push_back(hardware_.addListener(AudioHardware::Change::devices, listener));
    listeners_.push_back(hardware_.addListener(AudioHardware::Change::defaultOutput, listener));
}

void TrackPreviewPlayer::detach() {
    stop();
    for (const std::uint64_t token : listeners_)
        hardware_.removeListener(token);
    listeners_.clear();
}

void TrackPreviewPlayer::headphonesChanged() {
    if (!outputUID_.isEmpty())
        return;
    emit changed();
    if (audio_) {
        const auto device = audio_->currentDevice();
        if (!device || *device != effectiveOutputUID())
            stop();
    }
    refreshDevices();
}

void TrackPreviewPlayer::stopTicker() {
    if (ticker_) {
        ticker_->stop();
        ticker_->deleteLater();
        ticker_ = nullptr;
    }
}

void TrackPreviewPlayer::stop() {
    ++generation_;
    stopTicker();
    if (audio_) {
        audio_->stop();
        audio_.reset();
    }
    trackID_.reset();
    title_.clear();
    isPlaying_ = false;
    isLoading_ = false;
    error_.reset();
    emit changed();
    sendProgress();
}

void TrackPreviewPlayer::fail(const QString& key) {
    stop();
    error_ = localizedText(key);
    showsRouting_ = true;
    emit changed();
}

void TrackPreviewPlayer::pause() {
    if (audio_)
        audio_->pause();
    isPlaying_ = false;
    stopTicker();
    emit changed();
    sendProgress();
}

void TrackPreviewPlayer::toggle(const Job& track) {
    if (trackID_ && *trackID_ == track.id) {
        if (isLoading_)
            stop();
        else if (isPlaying_)
            pause();
        else
            resume();
        return;
    }
    start(track, 0);
}

void TrackPreviewPlayer::start(const Job& track, double fraction) {
    refreshDevices();
    const auto device = resolvedOutput();
    if (!device) {
        error_ = localizedText(QStringLiteral("Wähle eine separate Audioausgabe zum Vorhören."));
        showsRouting_ = true;
        emit changed();
        return;
    }
    if (trackID_ && *trackID_ == track.id) {
        pendingFraction_ = fraction;
        if (audio_) {
            audio_->setCurrentTime(seekTime(fraction, audio_->duration()));
            resume();
        }
        return;
    }
    stop();
    if (!track.outputPath || track.outputPath->isEmpty() || !QFileInfo(*track.outputPath).isFile()) {
        error_ = localizedText(QStringLiteral("Die Audiodatei ist nicht mehr verfügbar."));
        showsRouting_ = true;
        emit changed();
        return;
    }
    trackID_ = track.id;
    title_ = track.title;
    isLoading_ = true;
    pendingFraction_ = fraction;
    emit changed();
    sendProgress();

    const std::uint64_t generation = generation_;
    const QString uid = device->uid;
    QPointer<TrackPreviewPlayer> guard(this);
    openAudio(*track.outputPath, uid, [guard, generation, uid](OpenResult result) {
        if (!guard) {
            if (result)
                (*result)->stop();
            return;
        }
        guard->finishOpen(generation, uid, std::move(result));
    });
}

void TrackPreviewPlayer::finishOpen(std::uint64_t generation, const QString& uid, OpenResult result) {
    if (!result) {
        if (generation == generation_)
            fail(QStringLiteral("Diese Audiodatei konnte nicht zum Vorhören geöffnet werden."));
        return;
    }
    std::unique_ptr<PreviewAudio> audio = std::move(*result);
    if (generation != generation_) {
        audio->stop();
        return;
    }
    refreshDevices();
    const auto device = resolvedOutput();
    const auto current = audio->currentDevice();
    if (generation == generation_ && device && device->uid == uid && current && *current == uid) {
        audio_ = std::move(audio);
        isLoading_ = false;
        audio_->setCurrentTime(seekTime(pendingFraction_, audio_->duration()));
        resume();
        return;
    }
    audio->stop();
    if (generation == generation_)
        fail(QStringLiteral("Die gewählte Audioausgabe konnte nicht geöffnet werden."));
}

void TrackPreviewPlayer::resume() {
    refreshDevices();
    const auto device = resolvedOutput();
    const auto current = audio_ ? audio_->currentDevice() : std::nullopt;
    if (!audio_ || !device || !current || *current != device->uid) {
        stop();
        return;
    }
    if (audio_->currentTime() >= audio_->duration())
        audio_->setCurrentTime(0);
    audio_->setVolume(static_cast<float>(volume_));
    if (!audio_->isPlaying() && !audio_->play()) {
        fail(QStringLiteral("Die gewählte Audioausgabe konnte nicht geöffnet werden."));
        return;
    }
    error_.reset();
    isPlaying_ = true;
    emit changed();
    sendProgress();
    if (!ticker_) {
        ticker_ = new QTimer(this);
        ticker_->setInterval(1000 / 30);
        connect(ticker_, &QTimer::timeout, this, &TrackPreviewPlayer::tick);
        ticker_->start();
    }
}

void TrackPreviewPlayer::tick() {
    if (!audio_)
        return;
    const auto current = audio_->currentDevice();
    if (!current || *current != effectiveOutputUID()) {
        stop();
    } else if (!audio_->isPlaying()) {
        isPlaying_ = false;
        stopTicker();
        emit changed();
        sendProgress();
    } else {
        sendProgress();
    }
}

void TrackPreviewPlayer::sendProgress() {
    position_ = Progress{trackID_, audio_ ? audio_->currentTime() : 0, audio_ ? audio_->duration() : 0, isPlaying_,
                         isLoading_};
    emit progressed(position_);
}

void TrackPreviewPlayer::openDefault(const QString& path, const QString& outputID,
                                     std::function<void(OpenResult)> done) {
    using Opened = std::expected<std::shared_ptr<TrackAudio>, AudioFileError>;
    work_.run(
        BackgroundWork::Priority::normal, [path]() -> Opened { return TrackAudio::open(path); }, this,
        [this, outputID, done = std::move(done)](Opened opened) {
            if (!opened) {
                done(std::unexpected(description(opened.error())));
                return;
            }
            std::shared_ptr<TrackAudio> track = *opened;
            // Cancelled when the preview ends; the pool is joined at quit.
            work_.run(BackgroundWork::Priority::normal, [track] { track->decode(); });
            if (outputID == kCuePreviewOutputID) {
                const auto path = standardDefaults_ && cuePath ? cuePath() : std::nullopt;
                if (!path) {
                    track->cancel();
                    done(std::unexpected(QString()));
                    return;
                }
                auto audio = std::make_unique<CuePreviewAudio>(path->voice, track);
                if (!audio->load(0)) {
                    track->cancel();
                    done(std::unexpected(QString()));
                    return;
                }
                done(std::unique_ptr<PreviewAudio>(std::move(audio)));
                return;
            }
            const auto device = AudioOutputDevice::withUID(outputID, hardware_);
            if (!device) {
                track->cancel();
                done(std::unexpected(QString()));
                return;
            }
            auto audio = DevicePreviewAudio::open(hardware_, *device, track);
            if (!audio) {
                track->cancel();
                done(std::unexpected(audioStreamErrorDescription(audio.error())));
                return;
            }
            done(std::unique_ptr<PreviewAudio>(std::move(*audio)));
        });
}

} // namespace marovelle
