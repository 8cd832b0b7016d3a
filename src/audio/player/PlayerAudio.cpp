#include "audio/player/PlayerAudio.h"

#include "audio/core/TrackAudio.h"

#include <algorithm>

namespace marovelle {

using Kind = PlayerVoice::Command::Kind;

PlayerAudio::PlayerAudio(PlayerVoice& voice, std::shared_ptr<TrackAudio> track, float volume,
                         std::function<void()> release)
    : voice_(voice), track_(std::move(track)), release_(std::move(release)), volume_(volume) {
    PlayerVoice::Command load;
    load.kind = Kind::load;
    load.value = 0;
    load.seconds = volume;
    load.samples = track_->samples();
    load.decoded = track_->decoded();
    load.complete = track_->complete();
    load.trackRate = track_->sampleRate();
    load.frames = track_->frameCapacity();
    // The queue was drained by the voice's last owner; a fresh voice always takes the load.
    if (const auto serial = voice_.sendHandover(load, std::shared_ptr<const void>(track_, track_.get())))
        positionSerial_ = *serial;
    seenEnds_ = voice_.state().ends;
}

PlayerAudio::~PlayerAudio() {
    track_->cancel();
    PlayerVoice::Command unload;
    unload.kind = Kind::unload;
    voice_.sendHandover(unload, nullptr);
    if (release_)
        release_();
}

std::optional<std::uint64_t> PlayerAudio::send(Kind kind, double value, double seconds) {
    PlayerVoice::Command command;
    command.kind = kind;
    command.value = value;
    command.seconds = seconds;
    return voice_.send(command);
}

double PlayerAudio::duration() const {
    if (!(track_->sampleRate() > 0))
        return 0;
    const std::int64_t frames =
        track_->isComplete() ? track_->decoded()->load(std::memory_order_acquire) : track_->frameCapacity();
    return double(frames) / track_->sampleRate();
}

double PlayerAudio::currentTime() const {
    const PlayerVoice::State state = voice_.state();
    const double position = state.serial < positionSerial_ ? pendingPosition_ : state.position;
    return std::clamp(position, 0.0, std::max(duration(), 0.0));
}

void PlayerAudio::setCurrentTime(double seconds) {
    if (const auto serial = send(Kind::seek, seconds)) {
        positionSerial_ = *serial;
        pendingPosition_ = std::max(seconds, 0.0);
    }
}

void PlayerAudio::setRate(double rate) {
    rate_ = rate > 0 ? rate : 1;
    send(Kind::rate, rate_);
}

void PlayerAudio::setVolume(float volume, double seconds) {
    volume_ = volume;
    send(Kind::volume, volume, seconds);
}

float PlayerAudio::gain() const { return voice_.state().gain; }

bool PlayerAudio::play() {
    const auto serial = send(Kind::play);
    if (!serial)
        return false;
    playSerial_ = *serial;
    playing_ = true;
    return true;
}

void PlayerAudio::pause() {
    send(Kind::pause);
    playing_ = false;
}

void PlayerAudio::poll() {
    voice_.reap();
    const PlayerVoice::State state = voice_.state();
    if (state.ends == seenEnds_)
        return;
    seenEnds_ = state.ends;
    // An end before the latest start belongs to an earlier run.
    if (!playing_ || state.endSerial < playSerial_)
        return;
    playing_ = false;
    if (onFinish)
        onFinish(*this);
}

}  // namespace marovelle
