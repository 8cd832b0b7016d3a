#include "platform/audio/ClockBridge.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace marovelle {

ClockBridge::ClockBridge(int channels, double writerRate, double readerRate, std::uint32_t targetFrames)
    : channels_(std::max(1, channels)),
      nominalStep_(readerRate > 0 && writerRate > 0 ? writerRate / readerRate : 1.0),
      target_(std::max<std::uint32_t>(targetFrames, 16)),
      // Room for the target several times over, so bursts of either side never overflow.
      capacity_(std::int64_t(std::bit_ceil(std::uint64_t(target_) * 8))),
      ring_(std::size_t(capacity_) * std::size_t(channels_), 0.0f) {}

std::int64_t ClockBridge::fill() const {
    return written_.load(std::memory_order_acquire) - consumed_.load(std::memory_order_acquire);
}

void ClockBridge::write(const float* in, int stride, std::uint32_t frames) {
    const std::int64_t w = written_.load(std::memory_order_relaxed);
    const std::int64_t c = consumed_.load(std::memory_order_acquire);
    const std::int64_t room = capacity_ - (w - c);
    const std::int64_t n = std::min<std::int64_t>(frames, room);
    if (n < std::int64_t(frames))
        overflows_.fetch_add(1, std::memory_order_relaxed);
    for (std::int64_t i = 0; i < n; ++i) {
        float* slot = ring_.data() + ((w + i) & (capacity_ - 1)) * channels_;
        const float* frame = in + i * stride;
        for (int ch = 0; ch < channels_; ++ch)
            slot[ch] = frame[ch];
    }
    written_.store(w + n, std::memory_order_release);
}

void ClockBridge::read(float* out, std::uint32_t frames) {
    const std::int64_t c = consumed_.load(std::memory_order_relaxed);
    const std::int64_t w = written_.load(std::memory_order_acquire);
    const double available = double(w - c);

    if (priming_) {
        if (available < double(target_)) {
            std::fill(out, out + std::size_t(frames) * std::size_t(channels_), 0.0f);
            return;
        }
        priming_ = false;
        phase_ = 0;
        smoothedFill_ = available;
    }

    // Fill error relative to the target, smoothed over about a hundred callbacks: the fill jumps
    // by a whole buffer whenever either side runs, only its mean says something about the clocks.
    // The ring integrates the rate difference, so a proportional correction settles it: the
    // fill then rests slightly off the target, by drift / gain (3 % of the target for 150 ppm).
    smoothedFill_ += 0.01 * (available - smoothedFill_);
    const double error = (smoothedFill_ - double(target_)) / double(target_);
    const double correction = std::clamp(error * gain, -maxCorrection, maxCorrection);
    correction_.store(correction, std::memory_order_relaxed);
    const double step = nominalStep_ * (1.0 + correction);

    // Linear interpolation needs the frame after the one being read.
    std::int64_t base = c;
    double phase = phase_;
    std::uint32_t i = 0;
    for (; i < frames; ++i) {
        if (base + 1 >= w)
            break;
        const float* a = ring_.data() + (base & (capacity_ - 1)) * channels_;
        const float* b = ring_.data() + ((base + 1) & (capacity_ - 1)) * channels_;
        float* o = out + std::size_t(i) * std::size_t(channels_);
        const float t = float(phase);
        for (int ch = 0; ch < channels_; ++ch)
            o[ch] = a[ch] + (b[ch] - a[ch]) * t;
        phase += step;
        const double whole = std::floor(phase);
        base += std::int64_t(whole);
        phase -= whole;
    }
    if (i < frames) {
        // Ran dry: silence for the rest, and wait for the target again.
        std::fill(out + std::size_t(i) * std::size_t(channels_), out + std::size_t(frames) * std::size_t(channels_),
                  0.0f);
        dropouts_.fetch_add(1, std::memory_order_relaxed);
        priming_ = true;
        base = std::min(base, w);
    }
    phase_ = phase;
    consumed_.store(std::min(base, w), std::memory_order_release);
}

}  // namespace marovelle
