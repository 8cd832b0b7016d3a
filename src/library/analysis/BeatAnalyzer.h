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

    // Next sample of the track. A sample that is not finite counts as 0. Samples are filtered
    // a batch at a time, so that the filter states stay in registers.
    void process(float x) {
        pending_[pendingCount_++] = std::isfinite(x) ? x : 0.0f;
        if (++count_ == hop_)
            completeHop();
        else if (pendingCount_ == pending_.size())
            filterPending();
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
    static constexpr int bandCount = 3;  // full, low, high
    static constexpr int smoothingStages = 4;

    void filterPending();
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
    std::array<float, 256> pending_;  // samples not filtered yet, all of the current hop
    size_t pendingCount_ = 0;
    std::vector<float> fullEnvelope_;
    std::vector<float> lowEnvelope_;
    std::vector<float> highEnvelope_;
};

}  // namespace marovelle
