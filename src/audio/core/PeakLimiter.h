#pragma once

#include <cstdint>
#include <memory>

namespace marovelle {

// The master's look-ahead peak limiter: the signal is delayed by the attack time while the
// gain it needs is found ahead of it, so a peak is met by a gain ramp that has already
// arrived and nothing passes above the ceiling. Built on the main thread for one rate;
// `process` runs on the render thread and never allocates, locks or waits.
class PeakLimiter {
public:
    static constexpr double kAttack = 0.004;  // seconds; also the look-ahead
    static constexpr double kDecay = 0.06;    // seconds
    static constexpr float kCeiling = 0.98855f;  // −0.1 dBFS
    // Anything the limiter reports is taken within 0 … 0.05 s for the alignments that follow it;
    // a latency that is not a number counts as the most.
    static constexpr double kLatencyLimit = 0.05;
    static double clampedLatency(double seconds);

    explicit PeakLimiter(double sampleRate, double preGainDecibels = 0);
    PeakLimiter(const PeakLimiter&) = delete;
    PeakLimiter& operator=(const PeakLimiter&) = delete;

    // Seconds by which the output trails the input.
    double latency() const { return double(lookahead_) / rate_; }
    int latencyFrames() const { return lookahead_; }
    double sampleRate() const { return rate_; }

    // Main thread while no render runs: forgets all signal.
    void reset();

    // In place on two channels (`right` may equal `left` for one channel).
    void process(float* left, float* right, int frames);

    // The gain applied to the last frame (1 = untouched); for tests.
    float currentGain() const { return float(boxSum_ / lookahead_); }

private:
    double rate_;
    float preGain_;
    int lookahead_;          // frames
    double releaseCoefficient_;

    // Delay line of the signal.
    std::unique_ptr<float[]> delayL_, delayR_;
    // Sliding minimum of the needed gain over lookahead + 1 frames (monotonic queue).
    std::unique_ptr<float[]> minValues_;
    std::unique_ptr<std::int64_t[]> minTimes_;
    int minHead_ = 0, minCount_ = 0, minCapacity_;
    // Smoothing: held gain after release, then a box average over the look-ahead.
    std::unique_ptr<double[]> box_;
    double boxSum_;
    double held_ = 1;
    std::int64_t time_ = 0;
};

} // namespace marovelle
