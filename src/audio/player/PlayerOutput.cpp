#include "audio/player/PlayerOutput.h"

#include <array>

#include "audio/core/PlayerMix.h"
#include "audio/output/AudioOutputDevice.h"
#include "audio/player/PlayerAudio.h"

namespace marovelle {

// The render and which of its voices an audio player holds. Shared with the audio players, so
// that a voice outlives whoever still holds it.
struct PlayerOutput::Voices {
    PlayerMix mix;
    std::array<bool, PlayerMix::kVoices> taken{};
    // Written before a stream starts, read by its render.
    double rate = kOfflineRate;
};

PlayerOutput::PlayerOutput(Clock& clock, AudioHardware* hardware, DeviceChoice device)
    : hardware_(hardware),
      device_(std::move(device)),
      voices_(std::make_shared<Voices>()),
      poller_(clock, [this] { poll(); }) {}

PlayerOutput::~PlayerOutput() { closeStream(); }

double PlayerOutput::sampleRate() const { return voices_->rate; }

std::uint64_t PlayerOutput::callbackCount() const { return stream_ ? stream_->callbackCount() : 0; }

std::shared_ptr<PlayerAudio> PlayerOutput::open(std::shared_ptr<TrackAudio> track, float volume) {
    const auto free = std::ranges::find(voices_->taken, false);
    if (!track || free == voices_->taken.end())
        return nullptr;
    const int index = int(free - voices_->taken.begin());
    voices_->taken[std::size_t(index)] = true;
    std::weak_ptr<Voices> weak = voices_;
    auto audio = std::make_shared<PlayerAudio>(voices_->mix.voice(index), std::move(track), volume, [weak, index] {
        if (const auto voices = weak.lock())
            voices->taken[std::size_t(index)] = false;
    });
    open_.push_back(audio);
    if (!poller_.isActive())
        poller_.startEvery(kPollMs);
    idlePolls_ = 0;
    return audio;
}

std::expected<void, AudioStreamError> PlayerOutput::start() {
    if (!hardware_ || stream_)
        return {};
    const std::optional<std::uint32_t> device =
        device_ ? device_(*hardware_) : AudioOutputDevice::defaultOutputID(*hardware_);
    if (!device)
        return std::unexpected(AudioStreamError::deviceMissing);
    settle();
    Voices* voices = voices_.get();
    auto opened = hardware_->openOutputStream(*device, AudioStreamFormat{0, 2, 0},
                                              [voices](float* out, int channels, std::uint32_t frames) {
                                                  voices->mix.render(out, channels, frames, voices->rate);
                                              });
    if (!opened)
        return std::unexpected(opened.error());
    voices_->rate = (*opened)->sampleRate() > 0 ? (*opened)->sampleRate() : kOfflineRate;
    if (!(*opened)->start())
        return std::unexpected(AudioStreamError::startFailed);
    stream_ = std::move(*opened);
    if (!poller_.isActive())
        poller_.startEvery(kPollMs);
    return {};
}

void PlayerOutput::render(float* out, int channels, std::uint32_t frames) {
    if (!stream_)
        voices_->mix.render(out, channels, frames, voices_->rate);
}

void PlayerOutput::settle() {
    if (stream_)
        return;
    for (int i = 0; i < PlayerMix::kVoices; ++i)
        voices_->mix.voice(i).render(nullptr, nullptr, 0, voices_->rate);
}

void PlayerOutput::closeStream() {
    if (!stream_)
        return;
    // Once the stream stopped nothing reads the voices any more.
    stream_->stop();
    stream_.reset();
    settle();
}

void PlayerOutput::releaseWhenIdle() {
    idlePolls_ = kIdlePolls;
    poll();
}

void PlayerOutput::poll() {
    std::erase_if(open_, [](const std::weak_ptr<PlayerAudio>& audio) { return audio.expired(); });
    // An end may release other audio players; each is held while it is asked.
    std::vector<std::shared_ptr<PlayerAudio>> open;
    for (const auto& weak : open_)
        if (auto audio = weak.lock())
            open.push_back(std::move(audio));
    for (const auto& audio : open)
        audio->poll();
    open.clear();
    settle();
    for (int i = 0; i < PlayerMix::kVoices; ++i)
        voices_->mix.voice(i).reap();
    std::erase_if(open_, [](const std::weak_ptr<PlayerAudio>& audio) { return audio.expired(); });
    if (!open_.empty()) {
        idlePolls_ = 0;
        return;
    }
    if (stream_ && ++idlePolls_ < kIdlePolls)
        return;
    closeStream();
    poller_.stop();
}

}  // namespace marovelle
