#pragma once

#include "library/analysis/AudioMeasurement.h"
#include "platform/process/ProcessStreamer.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace marovelle {

class ProcessDataCollector;

// One ffmpeg run that measures silences, loudness and true peak and at the same time
// writes the track as mono 32-bit float PCM to standard output for the tempo estimate.

// Sample rate of the PCM the import's tempo estimate reads.
inline constexpr int analysisSampleRate = 22050;
// Shortest silence the import reports, in seconds.
inline constexpr double analysisMinimumSilence = 0.2;

QStringList analysisArguments(const QString& inputFile, int sampleRate, double noiseThreshold,
                              double minimumSilence);

// Reads ffmpeg's standard-error text (lines separated by "\n"). Lines it does not know
// are skipped; later summary lines overwrite earlier ones.
AudioMeasurement parseAnalysisOutput(const QString& text);

// Tempo of the collected PCM (little-endian f32, one channel). Runs on the calling
// thread; waits while the streamer is paused and gives up once it is cancelled.
// Absent for 8 s of audio or less and when the estimate finds no tempo.
std::optional<double> tempoFromPCM(const ProcessDataCollector& collector, int sampleRate,
                                   ProcessStreamer& streamer);

// tempoFromPCM as background work of the streamer's service.
QFuture<std::optional<double>> startTempoFromPCM(std::shared_ptr<ProcessDataCollector> collector,
                                                 int sampleRate, std::shared_ptr<ProcessStreamer> streamer);

// Decodes a library file once more (nothing measured) and estimates its tempo.
QFuture<std::optional<double>> fileTempo(const QString& ffmpeg, const QString& file,
                                         std::shared_ptr<ProcessStreamer> streamer);

// What the import keeps of one analysis pass.
struct AnalysisPassResult {
    ProcessResult result;
    std::optional<AudioMeasurement> measurement;         // only after exit status 0
    std::shared_ptr<ProcessDataCollector> pcm;           // always present, maybe empty
};

// Runs the pass through `streamer` at the import's sample rate and minimum silence.
QFuture<AnalysisPassResult> runAnalysisPass(const QString& ffmpeg, const QString& file, double noiseThreshold,
                                            std::shared_ptr<ProcessStreamer> streamer);

namespace internal {
// "%.3f" with a decimal point, whatever the locale.
QString ffmpegNumber(double value);
}  // namespace internal

}  // namespace marovelle
