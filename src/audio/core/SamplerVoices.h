#pragma once

#include "audio/core/RealtimeQueue.h"
#include "audio/core/RealtimeValue.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace marovelle {

// The sampler's four one-shot voices on the render thread. The main thread hands a voice a
// sound (its buffers stay alive and unchanged while any voice may play them) with a token;
// the voice plays it once at the sound's own rate and reports the token when it ran out.
class SamplerVoices {
public:
    static constexpr int kVoices = 4;

    struct Sound {
        const float* left = nullptr;
        const float* right = nullptr;
        std::int64_t frames = 0;
        double rate = 44100;
    };

    SamplerVoices();
    SamplerVoices(const SamplerVoices&) = delete;
    SamplerVoices& operator=(const SamplerVoices&) = delete;

    // Main thread: cuts what sounds on `voice` and starts `sound` there.
    void trigger(int voice, const Sound& sound, std::uint64_t token);
    // Main thread: the last token that finished on `voice` (0: none yet).
    std::uint64_t finished(int voice) const;

    // Output level of the sampler's submix and its pan on the master pair.
    RealtimeValue gain{0.675};
    RealtimeValue pan{0.0};

    // Render thread: adds the voices into the master pair.
    void render(float* left, float* right, int frames, double outputRate);

private:
    struct Command {
        int voice;
        Sound sound;
        std::uint64_t token;
    };
    struct Voice {
        Sound sound;
        double position = 0;
        std::uint64_t token = 0;
        bool active = false;
    };
    RealtimeQueue<Command> commands_;
    std::array<Voice, kVoices> voices_{};
    std::array<std::atomic<std::uint64_t>, kVoices> finished_{};
};

} // namespace marovelle
