#include "audio/core/PlayerMix.h"

#include <algorithm>

namespace marovelle {

PlayerMix::PlayerMix() : left_(new float[kBlockFrames]), right_(new float[kBlockFrames]) {}

void PlayerMix::render(float* out, int channels, std::uint32_t frames, double outputRate) {
    if (channels < 1)
        return;
    for (std::uint32_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<std::uint32_t>(frames - done, kBlockFrames));
        std::fill_n(left_.get(), n, 0.0f);
        std::fill_n(right_.get(), n, 0.0f);
        for (PlayerVoice& voice : voices_)
            voice.render(left_.get(), right_.get(), n, outputRate);
        float* frame = out + static_cast<std::size_t>(done) * static_cast<std::size_t>(channels);
        for (int k = 0; k < n; ++k, frame += channels) {
            if (channels == 1) {
                frame[0] = 0.5f * (left_[k] + right_[k]);
                continue;
            }
            frame[0] = left_[k];
            frame[1] = right_[k];
            std::fill(frame + 2, frame + channels, 0.0f);
        }
        done += static_cast<std::uint32_t>(n);
    }
}

} // namespace marovelle
