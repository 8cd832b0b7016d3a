#include "audio/core/RoutingTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

RoutingTone::Parameters RoutingTone::Parameters::forRouting(double rate, bool split, bool off,
                                                            int phonesFirstChannel) {
    Parameters p;
    p.total = totalFrames(rate);
    p.split = split;
    p.masterChannel = 0;
    p.phonesChannel = off ? 0 : phonesFirstChannel;
    p.phonesUnavailable = off;
    p.rate = rate;
    p.period = static_cast<std::int64_t>(rate * 0.18);
    p.burst = static_cast<std::int64_t>(rate * 0.11);
    return p;
}

void RoutingTone::start(Target target, double outputRate) {
    target_.store(static_cast<int>(target), std::memory_order_release);
    remaining_.store(totalFrames(outputRate), std::memory_order_release);
}

int RoutingTone::render(const Parameters& p, int frames, float* const* buffers, int bufferCount, bool& silent) {
    const int count = std::max(frames, 0);
    for (int ch = 0; ch < bufferCount; ++ch)
        if (buffers[ch])
            std::fill(buffers[ch], buffers[ch] + count, 0.0f);

    const std::int64_t remaining = remaining_.load(std::memory_order_acquire);
    const auto target = targetFromRaw(target_.load(std::memory_order_acquire));
    if (remaining < 1 || !target) {
        silent = true;
        cursor_ = 0;
        phase_ = 0;
        return 0;
    }
    const double step = 2 * std::numbers::pi * frequency(*target) / p.rate;
    if (remaining == p.total) {
        cursor_ = 0;
        phase_ = 0;
    }
    if (*target == Target::phones && p.phonesUnavailable) {
        remaining_.store(0, std::memory_order_release);
        return 0;
    }

    int first = 0;
    int last = 0;  // exclusive
    if (*target == Target::master) {
        first = p.split ? 0 : p.masterChannel;
        last = p.split ? 1 : p.masterChannel + 2;
    } else {
        first = p.split ? 1 : p.phonesChannel;
        last = p.split ? 2 : p.phonesChannel + 2;
    }
    last = std::min(last, bufferCount);

    const std::int64_t n = std::min<std::int64_t>(remaining, count);
    for (std::int64_t j = 0; j < n; ++j) {
        const std::int64_t k = p.period > 0 ? cursor_ % p.period : cursor_;
        double sample = 0;
        if (k < p.burst) {
            const double envelope = std::sin(std::numbers::pi * static_cast<double>(k) / static_cast<double>(p.burst));
            sample = 0.22 * envelope * envelope * std::sin(phase_);
        }
        phase_ += step;
        cursor_ += 1;
        for (int ch = first; ch < last; ++ch)
            if (ch >= 0 && buffers[ch])
                buffers[ch][j] = static_cast<float>(sample);
    }
    // A restart on the main thread meanwhile wins over this count-down.
    std::int64_t expected = remaining;
    remaining_.compare_exchange_strong(expected, remaining - n, std::memory_order_acq_rel);
    return 0;
}

} // namespace marovelle
