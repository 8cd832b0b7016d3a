#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace marovelle {

// Streaming tempo estimate of one track's mono samples. Feed every sample in order with
// process(), then ask estimateTempo() once. Holds nothing but per-hop band envelopes
// (about 300 values per second for each of three bands).
class BeatAnalyzer {
public:
    explicit BeatAnalyzer(double sampleRate);

    // Next sample of the track. A sample that is not finite counts as 0.
    void process(float x) {
        if (!std::isfinite(x))
            x = 0.0f;
        lowState_ += lowCoefficient_ * (x - lowState_);
        highState_ += highCoefficient_ * (x - highState_);
        energyFull_ += x * x;
        energyLow_ += lowState_ * lowState_;
        const float high = x - highState_;
        energyHigh_ += high * high;
        if (++count_ == hop_)
            completeHop();
    }

    // Tempo in beats per minute; absent when the material is too short or has no usable
    // rhythm. Reads the envelopes only, so asking twice gives the same answer.
    std::optional<double> estimateTempo() const;

    double sampleRate() const { return sampleRate_; }
    std::int64_t hop() const { return hop_; }
    const std::vector<float>& fullEnvelope() const { return fullEnvelope_; }
    const std::vector<float>& lowEnvelope() const { return lowEnvelope_; }
    const std::vector<float>& highEnvelope() const { return highEnvelope_; }

private:
    void completeHop();

    double sampleRate_;
    std::int64_t hop_;
    float lowCoefficient_;
    float highCoefficient_;
    float lowState_ = 0.0f;
    float highState_ = 0.0f;
    float energyFull_ = 0.0f;
    float energyLow_ = 0.0f;
    float energyHigh_ = 0.0f;
    std::int64_t count_ = 0;
    std::vector<float> fullEnvelope_;
    std::vector<float> lowEnvelope_;
    std::vector<float> highEnvelope_;
};

}  // namespace marovelle
