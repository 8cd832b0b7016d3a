#include "audio/core/CueMixer.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

CueMixer::CueMixer(std::vector<CueBus*> buses)
    : buses_(std::move(buses)), scratchL_(new float[kMaxFrames]), scratchR_(new float[kMaxFrames]) {}

std::unique_ptr<CueMixer::Node> CueMixer::makeNode(double outputRate, int channel, bool mono,
                                                   std::optional<double> sourceRate) {
    gainCurrent_ = 0;
    const double inputRate = sourceRate.value_or(outputRate);
    const double ratio = inputRate / outputRate;
    std::unique_ptr<CueResampler> resampler;
    if (std::isfinite(ratio) && ratio > 0 && std::abs(ratio - 1) >= 1e-9)
        resampler = std::make_unique<CueResampler>(ratio);
    return std::unique_ptr<Node>(new Node(*this, std::move(resampler), outputRate, mono, channel));
}

std::int64_t CueMixer::primeFrames(std::optional<double> limiterLatency, double engineRate) {
    if (!limiterLatency || !std::isfinite(*limiterLatency) || !std::isfinite(engineRate) || !(engineRate > 0))
        return 0;
    return static_cast<std::int64_t>(std::llround(std::min(std::max(*limiterLatency, 0.0), 0.05) * engineRate));
}

void CueMixer::primeBuses(std::optional<double> limiterLatency, double engineRate) {
    const std::int64_t frames = primeFrames(limiterLatency, engineRate);
    for (CueBus* bus : buses_)
        bus->prime(frames);
}

float CueMixer::clip(float x) {
    const float a = std::abs(x);
    if (a <= 0.89f)
        return x;
    const float t = (a - 0.89f) / 0.11f;
    return std::copysign(0.89f + 0.11f * t / (t + 1.0f), x);
}

int CueMixer::Node::render(int frames, float* const* buffers, int bufferCount) {
    CueMixer& m = *mixer_;
    const int total = std::max(frames, 0);
    const int n = std::min(total, kMaxFrames);
    float* sl = m.scratchL_.get();
    float* sr = m.scratchR_.get();
    std::fill(sl, sl + n, 0.0f);
    std::fill(sr, sr + n, 0.0f);

    const auto blend = static_cast<float>(std::clamp(m.mix.load(), 0.0, 1.0));
    const float angle = blend * 3.1415925f / 2.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);

    if (resampler_) {
        resampler_->fill(m.buses_, c, s, sl, sr, n);
    } else {
        for (CueBus* bus : m.buses_) {
            const std::int64_t read = bus->readIndex.load(std::memory_order_relaxed);
            const std::int64_t take =
                std::min<std::int64_t>(bus->writeIndex.load(std::memory_order_acquire) - read, n);
            for (std::int64_t k = 0; k < take; ++k) {
                const std::int64_t slot = (read + k) % bus->capacity;
                sl[k] += c * bus->cueL[slot] + s * bus->mainL[slot];
                sr[k] += c * bus->cueR[slot] + s * bus->mainR[slot];
            }
            if (take > 0)
                bus->readIndex.store(read + take, std::memory_order_release);
        }
    }

    CuePreviewVoice& voice = *m.preview;
    voice.applyCommands();
    voice.renderPreview(sl, sr, n, outputRate_);
    voice.publishState();

    const auto v = static_cast<float>(std::clamp(m.volume.load(), 0.0, 1.5));
    const float g0 = m.gainCurrent_;
    m.gainCurrent_ = v;
    const auto gain = [&](int k) { return g0 + (v - g0) * static_cast<float>(k + 1) / static_cast<float>(n); };

    // Frames beyond the scratch capacity are left silent rather than holding stale data.
    for (int ch = 0; ch < bufferCount; ++ch) {
        float* out = buffers[ch];
        if (!out)
            continue;
        if (mono_) {
            for (int k = 0; k < n; ++k)
                out[k] = clip(gain(k) * (sl[k] + sr[k]) * 0.5f);
            std::fill(out + n, out + total, 0.0f);
        } else if (ch == channel_ || ch == channel_ + 1) {
            const float* src = ch == channel_ ? sl : sr;
            for (int k = 0; k < n; ++k)
                out[k] = clip(src[k] * gain(k));
            std::fill(out + n, out + total, 0.0f);
        } else {
            std::fill(out, out + total, 0.0f);
        }
    }
    return 0;
}

} // namespace marovelle
