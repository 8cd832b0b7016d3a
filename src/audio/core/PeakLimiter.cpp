#include "audio/core/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

double PeakLimiter::clampedLatency(double seconds) {
    if (!(seconds < kLatencyLimit))  // also not a number
        return kLatencyLimit;
    return std::max(seconds, 0.0);
}

PeakLimiter::PeakLimiter(double sampleRate, double preGainDecibels)
    : rate_(std::isfinite(sampleRate) && sampleRate >= 8000 ? sampleRate : 44100),
      preGain_(float(std::pow(10.0, (std::isfinite(preGainDecibels) ? preGainDecibels : 0) / 20))),
      lookahead_(std::max(1, int(std::lround(kAttack * rate_)))),
      releaseCoefficient_(std::exp(-1.0 / (kDecay * rate_))),
      delayL_(new float[std::size_t(lookahead_)]),
      delayR_(new float[std::size_t(lookahead_)]),
      minValues_(new float[std::size_t(lookahead_) + 1]),
      minTimes_(new std::int64_t[std::size_t(lookahead_) + 1]),
      minCapacity_(lookahead_ + 1),
      box_(new double[std::size_t(lookahead_)]),
      boxSum_(0) {
    reset();
}

void PeakLimiter::reset() {
    std::fill(delayL_.get(), delayL_.get() + lookahead_, 0.0f);
    std::fill(delayR_.get(), delayR_.get() + lookahead_, 0.0f);
    std::fill(box_.get(), box_.get() + lookahead_, 1.0);
    boxSum_ = lookahead_;
    minHead_ = minCount_ = 0;
    held_ = 1;
    time_ = 0;
}

void PeakLimiter::process(float* left, float* right, int frames) {
    const bool stereo = right != left;
    for (int i = 0; i < frames; ++i) {
        float l = left[i] * preGain_;
        float r = stereo ? right[i] * preGain_ : l;
        if (!std::isfinite(l))
            l = 0;
        if (!std::isfinite(r))
            r = 0;
        const float peak = std::max(std::abs(l), std::abs(r));
        const float needed = peak > kCeiling ? kCeiling / peak : 1.0f;

        // Sliding minimum over this frame and the look-ahead before it.
        while (minCount_ > 0 && minValues_[(minHead_ + minCount_ - 1) % minCapacity_] >= needed)
            --minCount_;
        const int tail = (minHead_ + minCount_) % minCapacity_;
        minValues_[tail] = needed;
        minTimes_[tail] = time_;
        ++minCount_;
        while (minTimes_[minHead_] <= time_ - minCapacity_) {
            minHead_ = (minHead_ + 1) % minCapacity_;
            --minCount_;
        }
        const double lowest = minValues_[minHead_];

        // Falls at once to what is needed, recovers over the decay time.
        held_ = lowest < held_ ? lowest : lowest + (held_ - lowest) * releaseCoefficient_;

        // The box average turns the step into a ramp as long as the look-ahead; every value
        // in the box is at most the gain the delayed frame needs, so the mean is too.
        const int slot = int(time_ % lookahead_);
        boxSum_ += held_ - box_[slot];
        box_[slot] = held_;
        const float gain = float(std::min(boxSum_ / lookahead_, 1.0));

        const float outL = delayL_[slot];
        const float outR = delayR_[slot];
        delayL_[slot] = l;
        delayR_[slot] = r;
        left[i] = outL * gain;
        if (stereo)
            right[i] = outR * gain;
        ++time_;
    }
    // The running sum drifts by rounding; take it afresh now and then.
    if ((time_ & 0xFFFF) < frames) {
        double sum = 0;
        for (int k = 0; k < lookahead_; ++k)
            sum += box_[k];
        boxSum_ = sum;
    }
}

} // namespace marovelle
