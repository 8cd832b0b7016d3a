#include "audio/core/SamplerVoices.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

SamplerVoices::SamplerVoices() : commands_(64) {}

void SamplerVoices::trigger(int voice, const Sound& sound, std::uint64_t token) {
    if (voice < 0 || voice >= kVoices)
        return;
    commands_.push(Command{voice, sound, token});
}

std::uint64_t SamplerVoices::finished(int voice) const {
    return voice >= 0 && voice < kVoices ? finished_[std::size_t(voice)].load(std::memory_order_acquire) : 0;
}

void SamplerVoices::render(float* left, float* right, int frames, double outputRate) {
    while (const auto command = commands_.pop()) {
        Voice& voice = voices_[std::size_t(command->voice)];
        if (voice.active)
            finished_[std::size_t(command->voice)].store(voice.token, std::memory_order_release);
        voice = Voice{command->sound, 0, command->token, command->sound.frames > 0 && command->sound.left};
        if (!voice.active)
            finished_[std::size_t(command->voice)].store(command->token, std::memory_order_release);
    }
    const float g = float(gain.load());
    const float p = std::clamp(float(pan.load()), -1.0f, 1.0f);
    const float gl = g * (p > 0 ? 1 - p : 1.0f), gr = g * (p < 0 ? 1 + p : 1.0f);
    if (!(outputRate > 0))
        return;
    for (std::size_t v = 0; v < voices_.size(); ++v) {
        Voice& voice = voices_[v];
        if (!voice.active)
            continue;
        // The sounds are made at their own rate; a different output rate reads them
        // between samples.
        const double step = voice.sound.rate / outputRate;
        const std::int64_t last = voice.sound.frames - 1;
        const float* sl = voice.sound.left;
        const float* sr = voice.sound.right ? voice.sound.right : sl;
        int i = 0;
        for (; i < frames; ++i) {
            const auto at = std::int64_t(voice.position);
            if (at > last)
                break;
            const float f = float(voice.position - double(at));
            const std::int64_t next = std::min(at + 1, last);
            left[i] += (sl[at] + (sl[next] - sl[at]) * f) * gl;
            right[i] += (sr[at] + (sr[next] - sr[at]) * f) * gr;
            voice.position += step;
        }
        if (i < frames || std::int64_t(voice.position) > last) {
            voice.active = false;
            finished_[v].store(voice.token, std::memory_order_release);
        }
    }
}

} // namespace marovelle
