#include "audio/preview/CuePreviewAudio.h"

#include "audio/core/TrackAudio.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace marovelle {

CuePreviewAudio::CuePreviewAudio(std::shared_ptr<CuePreviewVoice> voice, std::shared_ptr<TrackAudio> audio)
    : voice_(std::move(voice)), audio_(std::move(audio)) {}

bool CuePreviewAudio::load(double seconds) {
    if (stopped_)
        return false;
    return voice_->send(CuePreviewVoice::Command::Kind::load, audio_, seconds).has_value();
}

double CuePreviewAudio::currentTime() const { return voice_->state().position; }

void CuePreviewAudio::setCurrentTime(double seconds) {
    if (stopped_)
        return;
    voice_->send(CuePreviewVoice::Command::Kind::seek, {}, seconds);
}

double CuePreviewAudio::duration() const {
    if (!audio_ || !(audio_->sampleRate() > 0))
        return 0;
    const std::int64_t frames = audio_->isComplete() ? audio_->decoded()->load(std::memory_order_acquire)
                                                     : audio_->frameCapacity();
    return static_cast<double>(frames) / audio_->sampleRate();
}

void CuePreviewAudio::setVolume(float volume) {
    if (stopped_)
        return;
    voice_->volume.store(std::clamp(static_cast<double>(volume), 0.0, 1.0));
}

bool CuePreviewAudio::isPlaying() const {
    if (!requested_ || stopped_)
        return false;
    const CuePreviewVoice::State state = voice_->state();
    return !state.ended || state.serial < playSerial_;
}

bool CuePreviewAudio::play() {
    if (stopped_)
        return false;
    const auto serial = voice_->send(CuePreviewVoice::Command::Kind::play);
    if (!serial)
        return false;
    playSerial_ = *serial;
    requested_ = true;
    return true;
}

void CuePreviewAudio::pause() {
    if (stopped_)
        return;
    voice_->send(CuePreviewVoice::Command::Kind::pause);
    requested_ = false;
}

void CuePreviewAudio::stop() {
    if (stopped_)
        return;
    stopped_ = true;
    requested_ = false;
    // Only an accepted unload retires the track; the voice keeps holding it until the render
    // has applied that unload.
    if (voice_->handedOverTrack() == std::static_pointer_cast<const void>(audio_))
        voice_->send(CuePreviewVoice::Command::Kind::unload);
    if (audio_)
        audio_->cancel();
    voice_->reap();
    // From here only the voice keeps the track, for as long as the render may read it.
    std::weak_ptr<TrackAudio> track = std::exchange(audio_, nullptr);
    QTimer::singleShot(kReapDelayMs, [voice = voice_, track] { finishStop(*voice, track); });
}

void CuePreviewAudio::finishStop(CuePreviewVoice& voice, const std::weak_ptr<TrackAudio>& audio) {
    const std::shared_ptr<TrackAudio> track = audio.lock();
    if (track && voice.handedOverTrack() == std::static_pointer_cast<const void>(track))
        voice.send(CuePreviewVoice::Command::Kind::unload);
    voice.reap();
}

} // namespace marovelle
