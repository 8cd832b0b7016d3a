#include "audio/deck/DJDeck.h"

#include "text/TextLookup.h"
#include "audio/core/HostTime.h"
#include "platform/work/BackgroundWork.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <utility>

namespace marovelle {

namespace {

QString cannotOpenKey() { return MV_TEXT("Audiodatei konnte nicht geöffnet werden. Bitte erneut laden."); }
QString noAudioKey() { return MV_TEXT("Die Audiodatei enthält keine lesbaren Audiodaten."); }

double steadySeconds() { return secondsForHostTime(hostTimeNow()); }

QString localPath(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

// Runs `step` on the main thread if the deck is still there by then.
template <typename Step>
void onMainThread(const QPointer<DJDeck>& deck, Step step) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [deck, step = std::move(step)]() mutable {
            if (deck)
                step(*deck);
        },
        Qt::QueuedConnection);
}

// Enough decoded to start playing: the first chunk, or the whole of a shorter track.
bool playable(const TrackAudio& audio) {
    const std::int64_t decoded = audio.decoded()->load(std::memory_order_acquire);
    return decoded >= 1 && decoded >= std::min<std::int64_t>(TrackAudio::chunkFrames, audio.frameCapacity());
}

// The time after which a fading track has settled into its outro, from the levels of its
// decoded audio: the end of the last second that is still at least half as loud as the median.
std::optional<double> estimateOutroStart(const TrackAudio& audio) {
    const std::int64_t decoded = audio.decoded()->load(std::memory_order_acquire);
    const std::int64_t window = std::max<std::int64_t>(static_cast<std::int64_t>(audio.sampleRate()), 1);
    if (decoded < 4 * window)
        return std::nullopt;
    const std::int16_t* s = audio.samples();
    std::vector<double> levels;
    for (std::int64_t start = 0; start + window <= decoded; start += window) {
        double sum = 0;
        for (std::int64_t i = start; i < start + window; i += 4) {
            const double l = s[2 * i], r = s[2 * i + 1];
            sum += l * l + r * r;
        }
        levels.push_back(std::sqrt(sum / static_cast<double>(window / 2)));
    }
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double threshold = 0.5 * sorted[sorted.size() / 2];
    for (std::size_t i = levels.size(); i-- > 0;)
        if (levels[i] >= threshold && threshold > 0)
            return static_cast<double>(i + 1) * static_cast<double>(window) / audio.sampleRate();
    return std::nullopt;
}

} // namespace

DJDeck::DJDeck(Side side, BackgroundWork& work, QObject* parent)
    : QObject(parent), side(side), work_(work), controls_(new DeckControls(this)), motion_(new DeckMotion(this)) {
    now = &steadySeconds;
    runInBackground = [this](std::function<void()> work) {
        work_.run(BackgroundWork::Priority::normal, std::move(work));
    };
    controls_->applyRate = [this] { applyRate(); };
    controls_->applyEQ = [this] { applyEQ(); };
    controls_->applyFilter = [this] { applyFilter(); };
    controls_->applyVolume = [this] { applyVolume(); };
}

DJDeck::~DJDeck() {
    if (audio_)
        audio_->cancel();
    if (completion_)
        std::exchange(completion_, {})(false);
}

// MARK: core

void DJDeck::attach(double sampleRate, std::shared_ptr<RenderTiming> timing) {
    if (core_)
        return;
    core_ = std::make_unique<DeckCore>(sampleRate, std::move(timing));
    applyRate();
    applyEQ();
    applyFilter();
    applyVolume();
    pushFXConfiguration();
}

std::optional<std::uint64_t> DJDeck::send(DeckCommand command) {
    if (!core_)
        return std::nullopt;
    const bool moves = command.movesPlayhead();
    const auto sent = core_->commands.send(command);
    if (sent && moves)
        positionSerial_ = *sent;
    return sent;
}

std::uint64_t DJDeck::serial() const { return core_ ? core_->commands.lastSerial() : 0; }

std::size_t DJDeck::retiredCount() const { return core_ ? core_->commands.retiredCount() : 0; }

void DJDeck::applyRate() {
    if (!core_)
        return;
    core_->parameters.tempo.store(std::max(1.0 + controls_->pitch() / 100.0, 0.02));
    core_->parameters.bend.store(bendAmount_);
    core_->parameters.keyShift.store(controls_->keyShift());
}

void DJDeck::applyEQ() {
    if (!core_)
        return;
    core_->parameters.eqLow.store(controls_->eqLow());
    core_->parameters.eqMid.store(controls_->eqMid());
    core_->parameters.eqHigh.store(controls_->eqHigh());
}

void DJDeck::applyFilter() {
    if (core_)
        core_->parameters.filter.store(controls_->filter());
}

void DJDeck::applyVolume() {
    if (core_)
        core_->parameters.gain.store(controls_->volume());
}

// MARK: published state

void DJDeck::setPlaying(bool playing) {
    if (playing == isPlaying_)
        return;
    isPlaying_ = playing;
    emit isPlayingChanged();
}

void DJDeck::setLoading(bool loading) {
    if (loading == isLoading_)
        return;
    isLoading_ = loading;
    emit isLoadingChanged();
}

void DJDeck::setEnded(bool ended) {
    if (ended == hasEnded_)
        return;
    hasEnded_ = ended;
    emit hasEndedChanged();
}

void DJDeck::setDuration(double duration) {
    if (!std::isfinite(duration) || duration < 0)
        duration = 0;
    if (duration == duration_)
        return;
    duration_ = duration;
    emit durationChanged();
}

void DJDeck::setSync(bool on) { syncOn_ = on; }

void DJDeck::clearSyncIfActive() {
    if (syncOn_)
        setSync(false);
}

// MARK: loading

void DJDeck::removeAudio() {
    if (!audio_)
        return;
    audio_->cancel();
    if (core_) {
        DeckCommand unload;
        unload.kind = DeckCommand::Kind::unload;
        // Refused: the core keeps reading the old audio, so the queue keeps holding it.
        core_->commands.sendHandover<DeckCore::kTrackSlot>(unload, nullptr);
    }
    audio_.reset();
}

void DJDeck::load(const PlayerTrack& track, Completion completion) {
    // A newer load replaces an unfinished one.
    if (completion_)
        std::exchange(completion_, {})(false);
    ++loadGeneration_;
    pause();
    automations_.clear();
    stopPhaseLock();
    backspinUntil_.reset();
    echoOutUntil_.reset();
    bendAmount_ = 0;
    applyRate();
    removeAudio();

    track_ = track;
    const std::optional<DJMemory>& memory = track.memory;
    bpm_ = memory && memory->bpm ? memory->bpm : (track.analysis ? track.analysis->bpm : std::nullopt);
    gridDetected_ = memory && memory->gridOffset.has_value();
    gridOffset_ = gridDetected_ ? *memory->gridOffset : 0;
    introEnd_ = memory ? memory->introEnd : std::nullopt;
    outroStart_ = memory ? memory->outroStart : std::nullopt;
    cuePoint_ = memory ? memory->cuePoint : std::nullopt;
    firstKick_.reset();
    key_.reset();
    if (track.analysis && track.analysis->key && *track.analysis->key >= 0 && *track.analysis->key <= 23)
        key_ = static_cast<int>(*track.analysis->key);
    setDuration(0);
    setEnded(false);
    lastSnapshot_ = {};
    pendingPosition_ = 0;
    motion_->setPosition(0);
    if (!loadError_.isEmpty()) {
        loadError_.clear();
        emit loadErrorChanged();
    }
    completion_ = std::move(completion);
    setLoading(true);
    emit trackChanged();

    const std::uint64_t generation = loadGeneration_;
    const QString path = localPath(track.url);
    QPointer<DJDeck> guard(this);
    runInBackground([guard, generation, path] {
        auto opened = TrackAudio::open(path);
        std::shared_ptr<TrackAudio> audio = opened ? *opened : nullptr;
        // A media file without a sound track we can read is no file error.
        const bool noAudio = !opened && (opened.error() == AudioFileError::noAudio ||
                                         opened.error() == AudioFileError::unsupportedCodec);
        onMainThread(guard, [generation, audio, noAudio](DJDeck& deck) {
            if (deck.loadGeneration_ == generation)
                deck.handOver(audio, noAudio);
        });
    });
}

void DJDeck::handOver(const std::shared_ptr<TrackAudio>& audio, bool noAudio) {
    if (!audio) {
        finishLoad(false, noAudio ? noAudioKey() : cannotOpenKey());
        return;
    }
    DeckCommand load;
    load.kind = DeckCommand::Kind::load;
    load.samples = audio->samples();
    load.decoded = audio->decoded();
    load.complete = audio->complete();
    load.trackRate = audio->sampleRate();
    if (!core_ ||
        !core_->commands.sendHandover<DeckCore::kTrackSlot>(load, std::shared_ptr<const void>(audio, audio.get()))) {
        finishLoad(false, cannotOpenKey());
        return;
    }
    positionSerial_ = core_->commands.lastSerial();
    audio_ = audio;
    setDuration(static_cast<double>(audio->frameCapacity()) / audio->sampleRate());

    // The core plays what is decoded so far; the decode says when the track got playable
    // and when it ended.
    QPointer<DJDeck> guard(this);
    runInBackground([guard, audio] {
        bool toldPlayable = false;
        audio->decode([&] {
            const bool ended = audio->isComplete();
            if (!ended && (toldPlayable || !playable(*audio)))
                return;
            toldPlayable = true;
            // The notice keeps no audio alive: a replaced track is freed as soon as the render let go.
            onMainThread(guard, [weak = std::weak_ptr(audio)](DJDeck& deck) { deck.decodeProgressed(weak.lock()); });
        });
    });
}

void DJDeck::decodeProgressed(const std::shared_ptr<TrackAudio>& audio) {
    // The notice of a track that was replaced meanwhile.
    if (!audio || audio != audio_)
        return;
    const bool complete = audio->isComplete();
    if (complete) {
        const std::int64_t decoded = audio->decoded()->load(std::memory_order_acquire);
        if (decoded < 1) {
            removeAudio();
            finishLoad(false, noAudioKey());
            return;
        }
        setDuration(static_cast<double>(decoded) / audio->sampleRate());
    }
    if (isLoading_ && (complete || playable(*audio)))
        finishLoad(true, {});
}

void DJDeck::finishLoad(bool ok, const QString& errorKey) {
    setLoading(false);
    if (!ok) {
        loadError_ = localizedText(errorKey);
        emit loadErrorChanged();
    }
    if (completion_)
        std::exchange(completion_, {})(ok);
}

// MARK: transport

void DJDeck::play() {
    if (!track_)
        return;
    const bool atEnd = hasEnded_ || (duration_ > 0 && motion_->position() >= duration_ - 0.005);
    DeckCommand command;
    command.kind = DeckCommand::Kind::play;
    command.flag = atEnd;
    command.value = 0;
    if (!send(command))
        return;
    if (atEnd) {
        pendingPosition_ = 0;
        motion_->setPosition(0);
    }
    setEnded(false);
    setPlaying(true);
}

void DJDeck::pause() {
    DeckCommand stop;
    stop.kind = DeckCommand::Kind::pause;
    send(stop);
    DeckCommand clear;
    clear.kind = DeckCommand::Kind::clearLoop;
    send(clear);
    setPlaying(false);
}

void DJDeck::seek(double seconds) {
    if (!std::isfinite(seconds))
        return;
    const double target = std::clamp(seconds, 0.0, std::max(duration_, 0.0));
    DeckCommand jump;
    jump.kind = DeckCommand::Kind::jump;
    jump.value = target;
    if (!send(jump))
        return;
    pendingPosition_ = target;
    motion_->setPosition(target);
    setEnded(false);
}

// MARK: effects

void DJDeck::pushFXConfiguration() {
    DeckFXConfiguration configuration = fx_;
    configuration.generation = fxGeneration_;
    if (lastPushed_ && *lastPushed_ == configuration)
        return;
    if (core_ && core_->effectUpdates.push(configuration))
        lastPushed_ = configuration;
}

void DJDeck::allEffectsOff() {
    fx_ = DeckFXConfiguration{};
    echoOutUntil_.reset();
    resetAmbience();
}

void DJDeck::resetAmbience() {
    ++fxGeneration_;
    if (core_)
        core_->effectGeneration.store(fxGeneration_, std::memory_order_release);
    pushFXConfiguration();
}

bool DJDeck::effectRunning() const {
    return fx_.kind != BeatEffects::Kind::none || fx_.echoEnabled || fx_.reverbAmount > 0 ||
           backspinUntil_.has_value() || echoOutUntil_.has_value();
}

void DJDeck::echoOut(double beats) {
    if (!isPlaying_ || effectRunning() || !std::isfinite(beats) || beats <= 0)
        return;
    const double beat = secondsPerBeat().value_or(0.5);
    const double length = beats * beat / std::max(rate(), 0.02);
    fx_.echoEnabled = true;
    fx_.echoAmount = 1;
    fx_.echoFeedback = kEchoOutFeedback;
    fx_.echoTime = beat * 0.75;
    fx_.echoOut = true;
    pushFXConfiguration();
    restoreVolume_ = controls_->volume();
    addAutomation(DeckControls::Key::volume, 0, length);
    echoOutUntil_ = now() + length;
}

void DJDeck::backspin() {
    if (!isPlaying_ || effectRunning())
        return;
    backspinUntil_ = now() + kBackspinSeconds;
    if (core_)
        core_->parameters.velocity.store(-3);
}

// MARK: reading back

void DJDeck::refreshFromCore() {
    if (!core_)
        return;
    const DeckSnapshot snapshot = core_->snapshot.read();
    core_->commands.reap(snapshot.serial);
    const bool current = snapshot.serial >= positionSerial_;
    if (snapshot.ended != lastEnded_) {
        lastEnded_ = snapshot.ended;
        if (current && isPlaying_) {
            pause();
            setEnded(true);
        }
    }
    if (current) {
        lastSnapshot_ = snapshot;
        motion_->setPosition(hasEnded_ ? duration_ : livePosition());
    }
}

double DJDeck::livePosition() const {
    double position = lastSnapshot_.position;
    if (lastSnapshot_.serial < positionSerial_)
        position = pendingPosition_;
    else if (lastSnapshot_.speed != 0 && lastSnapshot_.hostTime != 0) {
        // The render published the start of its last chunk; the playhead has moved on since.
        const double elapsed = std::clamp(steadySeconds() - secondsForHostTime(lastSnapshot_.hostTime), 0.0, 0.25);
        position += elapsed * lastSnapshot_.speed;
    }
    return std::clamp(position, 0.0, std::max(duration_, 0.0));
}

float DJDeck::takeLevel() { return core_ ? core_->level.take() : 0.0f; }

bool DJDeck::effectTail() const { return core_ && core_->effectTail.load() > 0.5; }

// MARK: derived values

double DJDeck::remainingTime() const { return std::max(duration_ - motion_->position(), 0.0); }

std::optional<double> DJDeck::secondsPerBeat() const {
    if (!bpm_ || !std::isfinite(*bpm_) || *bpm_ <= 0)
        return std::nullopt;
    return 60.0 / *bpm_;
}

std::optional<double> DJDeck::effectiveBPM() const {
    if (!bpm_)
        return std::nullopt;
    return *bpm_ * (1 + controls_->pitch() / 100.0);
}

std::optional<int> DJDeck::shiftedKey() const {
    if (!key_)
        return std::nullopt;
    const int base = *key_ < 12 ? 0 : 12;
    const int shift = static_cast<int>(std::lround(controls_->keyShift()));
    return base + (((*key_ - base + shift) % 12) + 12) % 12;
}

std::optional<double> DJDeck::outroLength() const {
    if (!outroStart_ || !(duration_ - *outroStart_ > 0.05))
        return std::nullopt;
    return duration_ - *outroStart_;
}

double DJDeck::transitionStart(double length) const {
    const double latest = duration_ - length - 0.5;
    std::optional<double> mark = outroStart_;
    if (!mark && audio_)
        mark = estimateOutroStart(*audio_);
    const double start = mark ? std::min(*mark, latest) : latest;
    return std::isfinite(start) ? std::max(start, 0.0) : 0.0;
}

double DJDeck::mixInPoint() const {
    if (!gridDetected_)
        return gridOffset_;
    const double candidate = firstKick_ ? *firstKick_ : (cuePoint_ ? *cuePoint_ : gridOffset_);
    if (candidate >= gridOffset_ - 0.001 && candidate < duration_ / 2)
        return candidate;
    return gridOffset_;
}

// MARK: timed steps

double DJDeck::automationEase(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x < 0.5 ? 2 * x * x : 1 - (2 - 2 * x) * (2 - 2 * x) / 2;
}

void DJDeck::addAutomation(DeckControls::Key key, double target, double seconds) {
    if (!std::isfinite(target))
        return;
    std::erase_if(automations_, [key](const Automation& a) { return a.key == key; });
    const double length = std::isfinite(seconds) ? std::max(seconds, 0.01) : 0.01;
    automations_.push_back({key, controls_->value(key), target, now(), length});
}

double DJDeck::rate() const { return std::max(1.0 + controls_->pitch() / 100.0 + bendAmount_, 0.02); }

double DJDeck::beatPhase(double position) const {
    const auto beat = secondsPerBeat();
    return beat ? (position - gridOffset_) / *beat : 0.0;
}

double DJDeck::playInPhase(double minimumLead, DJDeck& other, double target, bool keepCurrentPosition,
                           int boundaryCount, bool phrase) {
    const auto beat = secondsPerBeat();
    const auto otherBeat = other.secondsPerBeat();
    if (!beat || !otherBeat || !other.isPlaying() || !std::isfinite(target)) {
        seek(target);
        play();
        return motion_->position();
    }
    const double period = (phrase ? 16 : 4) * *otherBeat;  // the other deck's track seconds
    const double otherRate = other.rate();
    const double otherPosition = other.livePosition();
    const double lead = std::isfinite(minimumLead) ? std::max(minimumLead, 0.0) : 0.0;
    const double first = std::ceil((otherPosition + lead * otherRate - other.gridOffset_) / period - 1e-9);
    const double boundary = other.gridOffset_ + (first + std::max(boundaryCount, 1) - 1) * period;
    const double wait = (boundary - otherPosition) / otherRate;  // wall-clock seconds
    double meet = 0;
    if (keepCurrentPosition) {
        meet = livePosition() + wait * rate();
    } else {
        const double start = std::max(target - wait * rate(), 0.0);
        seek(start);
        meet = start + wait * rate();
    }
    play();
    startPhaseLock(other, wait + kPhaseLockAfterBoundary);
    return meet;
}

void DJDeck::startPhaseLock(DJDeck& other, double seconds, bool) {
    if (&other == this || !std::isfinite(seconds))
        return;
    lockPartner_ = &other;
    phaseLockUntil_ = now() + std::max(seconds, 0.0);
}

void DJDeck::stopPhaseLock() {
    const bool wasLocked = phaseLockUntil_.has_value();
    lockPartner_.clear();
    phaseLockUntil_.reset();
    if (wasLocked && !effectRunning() && bendAmount_ != 0) {
        bendAmount_ = 0;
        applyRate();
    }
}

void DJDeck::tick() {
    refreshFromCore();
    const double t = now();

    for (std::size_t i = 0; i < automations_.size();) {
        const Automation a = automations_[i];
        const double x = (t - a.start) / a.length;
        controls_->setValue(a.key, a.from + (a.to - a.from) * automationEase(x));
        if (x >= 1)
            automations_.erase(automations_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }

    if (backspinUntil_) {
        const double left = *backspinUntil_ - t;
        if (left <= 0) {
            backspinUntil_.reset();
            pause();
            if (core_)
                core_->parameters.velocity.store(1);
        } else if (core_) {
            core_->parameters.velocity.store(-3 * left / kBackspinSeconds);
        }
    }

    if (echoOutUntil_ && t >= *echoOutUntil_) {
        echoOutUntil_.reset();
        pause();
        std::erase_if(automations_, [](const Automation& a) { return a.key == DeckControls::Key::volume; });
        fx_.echoOut = false;
        fx_.echoEnabled = false;
        fx_.echoAmount = 0;
        pushFXConfiguration();  // the echo's tail rings out
        controls_->setVolume(restoreVolume_);
    }

    if (phaseLockUntil_) {
        if (t >= *phaseLockUntil_ || !lockPartner_) {
            stopPhaseLock();
        } else if (isPlaying_ && lockPartner_->isPlaying() && secondsPerBeat() && lockPartner_->secondsPerBeat()) {
            double difference = lockPartner_->beatPhase(lockPartner_->livePosition()) - beatPhase(livePosition());
            difference -= std::round(difference);  // −0.5 … 0.5 beats, positive: we are behind
            const double bend = std::clamp(difference * 0.1, -0.03, 0.03);
            if (bend != bendAmount_) {
                bendAmount_ = bend;
                applyRate();
            }
        }
    }
}

} // namespace marovelle
