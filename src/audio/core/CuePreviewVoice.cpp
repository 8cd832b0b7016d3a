#include "audio/core/CuePreviewVoice.h"

#include "audio/core/CueResampler.h"
#include "audio/core/TrackAudio.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

std::optional<std::uint64_t> CuePreviewVoice::send(Command::Kind kind, const std::shared_ptr<TrackAudio>& track,
                                                   double seconds) {
    Command command;
    command.kind = kind;
    command.seconds = seconds;
    if (track) {
        command.samples = track->samples();
        command.decoded = track->decoded();
        command.complete = track->complete();
        command.rate = track->sampleRate();
        command.frames = track->frameCapacity();
    }
    if (kind == Command::Kind::load || kind == Command::Kind::unload)
        return commands_.sendHandover(command, kind == Command::Kind::load ? std::shared_ptr<const void>(track)
                                                                           : std::shared_ptr<const void>());
    return commands_.send(command);
}

void CuePreviewVoice::reap() { commands_.reap(state_.read().serial); }

void CuePreviewVoice::applyCommands() {
    while (const auto command = commands_.pop())
        apply(*command);
}

void CuePreviewVoice::apply(const Command& command) {
    switch (command.kind) {
    case Command::Kind::load:
        samples_ = command.samples;
        decoded_ = command.decoded;
        complete_ = command.complete;
        frames_ = command.frames;
        rate_ = command.rate > 0 ? command.rate : 44100;
        head_ = std::max(0.0, rate_ * command.seconds);
        playing_ = false;
        ended_ = false;
        gain_ = 0;
        break;
    case Command::Kind::play:
        if (ended_ && frames_ >= 1 && head_ >= static_cast<double>(frames_ - 2))
            head_ = 0;
        playing_ = samples_ != nullptr;
        ended_ = false;
        break;
    case Command::Kind::pause:
        playing_ = false;
        break;
    case Command::Kind::seek:
        head_ = std::min(std::max(command.seconds * rate_, 0.0),
                         static_cast<double>(std::max<std::int64_t>(frames_ - 1, 0)));
        ended_ = false;
        break;
    case Command::Kind::unload:
        playing_ = false;
        gain_ = 0;
        head_ = 0;
        samples_ = nullptr;
        decoded_ = nullptr;
        complete_ = nullptr;
        break;
    }
    appliedSerial_ = command.serial;
}

void CuePreviewVoice::renderPreview(float* left, float* right, int frames, double outputRate) {
    if (!samples_ || !decoded_ || !(outputRate > 0))
        return;
    const float target = playing_ ? static_cast<float>(std::clamp(volume.load(), 0.0, 1.0)) : 0.0f;
    if (!(gain_ > 0) && !(target > 0))
        return;
    const std::int64_t available = decoded_->load(std::memory_order_acquire);
    const bool done = complete_ && complete_->load(std::memory_order_acquire) == 1;
    const auto ramp = static_cast<std::int64_t>(outputRate * 0.005);
    const float step = ramp < 1 ? 1.0f : 1.0f / static_cast<float>(ramp);
    const double ratio = rate_ / outputRate;
    constexpr float scale = 3.4251974e-5f;
    for (int k = 0; k < frames; ++k) {
        gain_ = gain_ < target ? std::min(gain_ + step, target) : std::max(gain_ - step, target);
        const auto i = static_cast<std::int64_t>(head_);
        if (i + 2 >= available) {
            if (done) {
                playing_ = false;
                ended_ = true;
                gain_ = 0;
            }
            return;
        }
        const CueResampler::Frame frame = CueResampler::frameAt(samples_, head_);
        left[k] += gain_ * frame.left * scale;
        right[k] += gain_ * frame.right * scale;
        head_ += ratio;
        if (target == 0 && gain_ == 0)
            return;
    }
}

void CuePreviewVoice::publishState() {
    state_.write(State{appliedSerial_, rate_ > 0 ? head_ / rate_ : 0, playing_, ended_});
}

} // namespace marovelle
