#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace marovelle {

// Streaming tempo estimate of one track's mono samples. Feed every sample in order with
// process(), then ask estimateTempo() once. Holds nothing but per-hop band envelopes
// (about 300 values per second for each of three bands).
//
// An envelope is the band's power smoothed well below the pitch of a bass note, read at the end
// of each hop. A plain RMS over one hop (3.3 ms, less than a period of a 60 Hz tone) follows the
// waveform itself, and that wobble, aliased by the hop rate, drowns the beat of tonal material.
class BeatAnalyzer {
public:
    explicit BeatAnalyzer(double sampleRate);

    // Next sample of the track. A sample that is not finite counts as 0.
    void process(float x) {
        if (!std::isfinite(x))
            x = 0.0f;
        lowState_ += lowCoefficient_ * (x - lowState_);
        highState_ += highCoefficient_ * (x - highState_);
        const float high = x - highState_;
        smoothPower(0, x * x);
        smoothPower(1, lowState_ * lowState_);
        smoothPower(2, high * high);
        if (++count_ == hop_)
            completeHop();
    }

    // Tempo in beats per minute; absent when the material is too short or has no pulse (less
    // than a fifth of the onset strength repeats at the best beat period: pure tones, noise,
    // held chords). Reads the envelopes only, so asking twice gives the same answer.
    std::optional<double> estimateTempo() const;

    double sampleRate() const { return sampleRate_; }
    std::int64_t hop() const { return hop_; }
    const std::vector<float>& fullEnvelope() const { return fullEnvelope_; }
    const std::vector<float>& lowEnvelope() const { return lowEnvelope_; }
    const std::vector<float>& highEnvelope() const { return highEnvelope_; }

private:
    static constexpr int bandCount = 3;    // full, low, high
    static constexpr int smoothingStages = 4;

    void smoothPower(int band, float power) {
        float in = power;
        for (auto& stage : power_) {
            stage[size_t(band)] += powerCoefficient_ * (in - stage[size_t(band)]);
            in = stage[size_t(band)];
        }
    }
    void completeHop();

    double sampleRate_;
    std::int64_t hop_;
    float lowCoefficient_;
    float highCoefficient_;
    float lowState_ = 0.0f;
    float highState_ = 0.0f;
    float powerCoefficient_;
    std::array<std::array<float, bandCount>, smoothingStages> power_{};
    std::int64_t count_ = 0;
    std::vector<float> fullEnvelope_;
    std::vector<float> lowEnvelope_;
    std::vector<float> highEnvelope_;
};

}  // namespace marovelle
