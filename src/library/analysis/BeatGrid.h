#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QString;

namespace marovelle::BeatGrid {

// A detected beat grid.
struct Result {
    // Seconds from the start of the analysed audio to the first downbeat; 0 <= firstBeat < 240 / bpm.
    double firstBeat = 0.0;
    double bpm = 0.0;
    // 0 … 1: how well the grid fits the onsets.
    double confidence = 0.0;
    // 0 … 1: how clearly one beat of the bar stands out as the downbeat.
    double downbeatConfidence = 0.0;

    bool operator==(const Result&) const = default;
};

// The grid with the decisions that led to it (callers keep only `result`).
struct Details {
    Result result;
    double octave = 1.0;          // 2 when a slow hint was doubled
    double halfRatio = 0.0;       // low onset at the half beats relative to the beats; 0 when not tested
    std::array<double, 4> downbeatScores{};
    std::optional<std::int64_t> firstKickSlot;
    bool offbeatShift = false;
    double offbeatKickRatio = 0.0;
    double offbeatAirRatio = 0.0;
    double tempoRatioScore = 0.0;  // best 4/3 or 3/4 phase score relative to the hint's; 0 when none scored

    bool operator==(const Details&) const = default;
};

struct PhaseScore {
    double phase = 0.0;  // best phase × factor
    float best = -1.0f;
    float mean = 0.0f;
};

// A beat found near its predicted place: k counts predicted beats from the phase, y is the
// onset peak in hops, w its weight.
struct Anchor {
    double k = 0.0;
    double y = 0.0;
    double w = 0.0;

    bool operator==(const Anchor&) const = default;
};

// What the detection measures before it needs a tempo: per band of its filter bank the
// decaying envelope and the energy of each hop of about 1 ms.
struct Onsets {
    std::array<std::vector<float>, 5> envelope, energy;
    double hopDuration = 0.0;
};

// The measuring alone over a decoded deck track (as detectInTrackAudio does first); nothing
// when too short, at an unusable rate or cancelled.
std::optional<Onsets> onsetsInTrackAudio(std::span<const std::int16_t> interleaved, std::int64_t frameCount,
                                         double sampleRate, const std::atomic<bool>* cancelled = nullptr);
// The rest of the detection, for a tempo hint: the same grid detectInTrackAudio gives.
std::optional<Details> detectInOnsets(const Onsets& onsets, double tempoHint, const std::atomic<bool>* cancelled = nullptr);

// Grid of a decoded deck track: interleaved 16-bit stereo, frameCount frames (clamped to what
// `interleaved` holds). Stops with nothing as soon as `cancelled` is set.
std::optional<Details> detectInTrackAudio(std::span<const std::int16_t> interleaved, std::int64_t frameCount,
                                          double sampleRate, double tempoHint,
                                          const std::atomic<bool>* cancelled = nullptr);

// Grid of the first 150 seconds of an audio file, decoded and mixed down to mono. Nothing
// when the file cannot be opened, is too short or has no usable beat; a read error ends the
// audio at the last good block. Blocking; stops with nothing once `cancelled` is set.
std::optional<Result> detectInFile(const QString& path, double tempoHint, const std::atomic<bool>* cancelled = nullptr);

// Grid of per-channel float samples, mixed down to mono. frameCount is clamped to the shortest channel.
std::optional<Details> detectInChannels(std::int64_t frameCount, std::span<const std::span<const float>> channels,
                                        double sampleRate, double tempoHint);

// out[i] = mean of the channels at frame start + i, for out.size() frames.
void mixDown(std::span<const std::span<const float>> channels, std::int64_t start, std::span<float> out);

// Best phase of a beat comb at `tempo` over the pooled onset P (frames of frameDuration seconds).
PhaseScore phaseScore(std::span<const float> pooled, double factor, double tempo, double frameDuration);

// The hint's tempo adjusted within ±1.5 BPM when that scores more than 3 % better.
double refineTempo(std::span<const float> pooled, double tempo, double frameDuration);

// Largest value within `radius` hops of the rounded position (never below 0; 0 for an empty window).
float windowPeak(std::span<const float> values, double position, std::int64_t radius);

std::vector<Anchor> inliers(std::span<const Anchor> anchors, double first, double slope, double tolerance);

// z-scores of the four bar slots' means; all 0 when the means hardly differ.
std::array<double, 4> slotZScores(const std::array<double, 4>& sums, const std::array<std::int64_t, 4>& counts);

}  // namespace marovelle::BeatGrid
