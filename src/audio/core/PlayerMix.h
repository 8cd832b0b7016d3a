#pragma once

#include "audio/core/PlayerVoice.h"

#include <array>
#include <cstdint>
#include <memory>

namespace marovelle {

// The library player's render: its voices summed into one output. Two voices sound during an
// auto-mix; the others wait for the files that come next.
class PlayerMix {
public:
    static constexpr int kVoices = 6;
    static constexpr int kBlockFrames = 512;

    PlayerMix();
    PlayerMix(const PlayerMix&) = delete;
    PlayerMix& operator=(const PlayerMix&) = delete;

    PlayerVoice& voice(int index) { return voices_[static_cast<std::size_t>(index)]; }

    // Render thread: fills `frames` interleaved frames of `channels` floats; left and right on
    // the first two channels, silence on the others, their mean on a single one.
    void render(float* out, int channels, std::uint32_t frames, double outputRate);

private:
    std::array<PlayerVoice, kVoices> voices_;
    const std::unique_ptr<float[]> left_, right_;
};

} // namespace marovelle
