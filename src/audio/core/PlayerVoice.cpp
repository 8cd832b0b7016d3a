#include "audio/core/PlayerVoice.h"

#include "audio/core/CueResampler.h"
#include "audio/core/TrackAudio.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

void PlayerVoice::glideTo(float target, double seconds, double outputRate) {
    const double length = std::max(seconds, kDeclickSeconds) * outputRate;
    gainTarget_ = target;
    gainFrames_ = std::max<std::int64_t>(static_cast<std::int64_t>(std::llround(length)), 1);
    gainStep_ = (target - gain_) / static_cast<float>(gainFrames_);
}

void PlayerVoice::apply(const Command& command, double outputRate) {
    switch (command.kind) {
    case Command::Kind::load:
        samples_ = command.samples;
        decoded_ = command.decoded;
        complete_ = command.complete;
        frames_ = command.frames;
        trackRate_ = command.trackRate > 0 ? command.trackRate : 44100;
        head_ = std::clamp(command.value * trackRate_, 0.0, static_cast<double>(std::max<std::int64_t>(frames_, 0)));
        playing_ = false;
        fade_ = 0;
        gain_ = gainTarget_ = static_cast<float>(command.seconds);
        gainFrames_ = 0;
        break;
    case Command::Kind::play:
        playing_ = samples_ != nullptr;
        break;
    case Command::Kind::pause:
        playing_ = false;
        break;
    case Command::Kind::seek:
        head_ = std::clamp(command.value * trackRate_, 0.0, static_cast<double>(std::max<std::int64_t>(frames_, 0)));
        break;
    case Command::Kind::rate:
        rate_ = command.value > 0 ? command.value : 1;
        break;
    case Command::Kind::volume:
        glideTo(static_cast<float>(command.value), command.seconds, outputRate);
        break;
    case Command::Kind::unload:
        samples_ = nullptr;
        decoded_ = nullptr;
        complete_ = nullptr;
        frames_ = 0;
        head_ = 0;
        playing_ = false;
        fade_ = 0;
        break;
    }
    appliedSerial_ = command.serial;
}

void PlayerVoice::render(float* left, float* right, int frames, double outputRate) {
    while (const auto command = commands_.pop())
        apply(*command, outputRate);
    if (samples_ && decoded_ && outputRate > 0 && (playing_ || fade_ > 0)) {
        const std::int64_t available = decoded_->load(std::memory_order_acquire);
        const bool complete = complete_ && complete_->load(std::memory_order_acquire) == 1;
        const double step = trackRate_ / outputRate * rate_;
        const float fadeStep = static_cast<float>(1.0 / (kDeclickSeconds * outputRate));
        for (int k = 0; k < frames; ++k) {
            fade_ = playing_ ? std::min(fade_ + fadeStep, 1.0f) : std::max(fade_ - fadeStep, 0.0f);
            if (!playing_ && fade_ <= 0)
                break;
            // Measured back from the target, so that long glides gather no rounding.
            if (gainFrames_ > 0)
                gain_ = gainTarget_ - gainStep_ * static_cast<float>(--gainFrames_);
            const auto i = static_cast<std::int64_t>(head_);
            if (i + 2 >= available) {
                if (!complete)
                    continue;  // decoding is behind: silence until it catches up
                if (playing_) {
                    ++ends_;
                    endSerial_ = appliedSerial_;
                }
                playing_ = false;
                fade_ = 0;
                break;
            }
            const CueResampler::Frame frame = CueResampler::frameAt(samples_, head_);
            const float level = gain_ * fade_ * TrackAudio::inverseSampleScale;
            left[k] += level * frame.left;
            right[k] += level * frame.right;
            head_ += step;
        }
    }
    state_.write(State{appliedSerial_, head_ / trackRate_, gain_, playing_, ends_, endSerial_});
}

} // namespace marovelle
