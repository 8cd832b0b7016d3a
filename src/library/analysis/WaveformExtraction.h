#pragma once

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "library/analysis/BeatAnalyzer.h"
#include "library/analysis/ThreeBandCrossover.h"
#include "library/model/TrackAnalysis.h"
#include "library/model/Waveform.h"
#include "library/model/Waveform.h"

namespace marovelle {

class ProcessStreamer;

// Turns a stream of mono samples at one rate into a waveform: one point per
// `samplesPerPoint` samples, the crossover and the sums running on across buffers. The same
// pass feeds the tempo estimate.
class WaveformExtraction {
public:
    // Decodes `file` with ffmpeg through `runner` (fresh, one run; the caller may pause or
    // cancel it) into about `points` points (at least 1). Never fails: without a waveform
    // (fewer than 3 points, no audio, a cancelled run) the result's `waveform` is absent.
    static QFuture<TrackAnalysis> extract(const QString& ffmpeg, const QString& file, int points,
                                          std::shared_ptr<ProcessStreamer> runner);

    // Point size for about `points` points over a track: never below 256 samples.
    static int samplesPerPoint(double durationSeconds, double sampleRate, int points);

    WaveformExtraction(double sampleRate, int samplesPerPoint, int expectedPoints = 0);

    // Non-finite samples count as silence.
    void process(std::span<const float> samples);

    // Closes a trailing partial point when it holds more than a quarter of a point, then
    // applies the point rules. None with fewer than 3 points.
    std::optional<Waveform> finish();

    // The beat analyser's estimate of the samples so far.
    std::optional<double> tempo() const { return beats_.estimateTempo(); }

    size_t pointCount() const { return rawAmplitude_.size(); }

private:
    void closePoint(int count);

    ThreeBandCrossover crossover_;
    BeatAnalyzer beats_;
    int samplesPerPoint_;
    int count_ = 0;
    float sumFull_ = 0, sumLow_ = 0, sumMid_ = 0, sumHigh_ = 0;
    std::vector<float> rawAmplitude_, rawLow_, rawMid_, rawHigh_;
};

}  // namespace marovelle
