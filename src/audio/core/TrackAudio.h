#pragma once

#include <QString>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "library/analysis/BeatGrid.h"
#include "library/model/Waveform.h"
#include "platform/audio/AudioFileError.h"

namespace marovelle {

class AudioFileReader;

// One track decoded into memory as 16-bit interleaved stereo, so that render threads can read it
// without file access or locks. decode() fills it progressively on a background task; readers
// load decoded() with acquire and read only the frames below that count.
//
// The sample memory and both counters live exactly as long as this object: owners that hand
// the pointers to a render thread keep the object alive until the render thread let go.
class TrackAudio {
public:
    // Float full scale lands about 1 dB below the 16-bit maximum, so peaks up to ~1.12 still fit.
    static constexpr float sampleScale = 29195.396484375f;  // 32767 × 0.891
    static constexpr float inverseSampleScale = 3.4251974e-5f;
    // Frames per decode step: the granularity in which decoded() grows.
    static constexpr std::int64_t chunkFrames = 32768;
    // Zero frames after the last decoded one, for interpolators that read ahead.
    static constexpr std::int64_t guardFrames = 4;

    // Opens the file (nothing is decoded yet). An unreadable or unsupported file gives the
    // platform's error and keeps nothing allocated.
    static std::expected<std::shared_ptr<TrackAudio>, AudioFileError> open(const QString& url);
    // The same over any reader of the file's frames.
    static std::expected<std::shared_ptr<TrackAudio>, AudioFileError> open(const QString& url,
                                                                          std::unique_ptr<AudioFileReader> reader);

    ~TrackAudio();
    TrackAudio(const TrackAudio&) = delete;
    TrackAudio& operator=(const TrackAudio&) = delete;

    const QString& url() const { return url_; }
    double sampleRate() const { return sampleRate_; }
    std::int64_t frameCapacity() const { return frameCapacity_; }
    // (frameCapacity + 4) × 2 values; frame i at 2i (left) and 2i + 1 (right).
    const std::int16_t* samples() const { return samples_.get(); }
    // Frames decoded so far; only grows.
    const std::atomic<std::int64_t>* decoded() const { return decoded_.get(); }
    // 0 while decoding may add frames, 1 once it ended (fully, by a read error or cancelled).
    const std::atomic<int>* complete() const { return complete_.get(); }
    bool isComplete() const { return complete_->load(std::memory_order_acquire) == 1; }

    // Any thread: decoding stops after the current chunk, the waveform pass after the current bin.
    void cancel() {
        cancelled_.store(true, std::memory_order_relaxed);
        announceProgress();
    }
    bool isCancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // Decodes the whole file; blocking, meant for a background task. A read error ends the track
    // at the last good chunk. Calling it again after it ended does nothing but report.
    // `progressed` runs on the decoding thread after each chunk and once when decoding ended.
    void decode(const std::function<void()>& progressed = {});

    struct WaveformResult {
        std::optional<Waveform> waveform;
        std::optional<double> estimatedBPM;
    };
    // Waveform (and with `estimateTempo` the tempo) of the frames decoded so far; nothing for a
    // second of audio or less, and no waveform below 3 bins or when cancelled. Following the
    // decoding, the pass runs beside it and covers every frame once decoding ended; meant for a
    // background task of its own while decode() runs or is sure to run.
    WaveformResult makeWaveform(double binsPerSecond, bool estimateTempo, bool followDecoding = false) const;

    // Half of makeWaveform's raw points (the level and the low band, or the mid and the high
    // band), so that two tasks can share the pass; joinWaveform makes the waveform of both.
    struct WaveformHalf {
        std::vector<float> first, second;
    };
    std::optional<WaveformHalf> makeWaveformHalf(double binsPerSecond, bool upper, bool followDecoding = false) const;
    static std::optional<Waveform> joinWaveform(WaveformHalf levelAndLow, WaveformHalf midAndHigh);

    // The tempo estimate of makeWaveform alone, over the same frames, so that a second task can
    // make it beside a waveform pass without one.
    std::optional<double> estimateTempo(double binsPerSecond, bool followDecoding = false) const;

    // The grid detection's measuring over the first 150 seconds (BeatGrid::onsetsInTrackAudio),
    // which needs no tempo yet; following the decoding, it first waits for those seconds.
    std::optional<BeatGrid::Onsets> measureOnsets(bool followDecoding = false) const;

    // Beat grid over the first 150 seconds decoded so far, or nothing; following the decoding,
    // it first waits for those seconds (or the end of decoding).
    std::optional<BeatGrid::Result> detectBeatGrid(double tempoHint, bool followDecoding = false) const;

    // Frames per waveform bin: the rate over the bins per second, at least 64.
    static std::int64_t waveformBinSize(double sampleRate, double binsPerSecond);

    static std::int16_t sampleFromFloat(float x) {
        if (!std::isfinite(x))
            return 0;
        const float scaled = std::round(x * sampleScale);
        if (scaled >= 32767.0f)
            return 32767;
        if (scaled <= -32768.0f)
            return -32768;
        return std::int16_t(scaled);
    }

private:
    void announceProgress() {
        progress_.fetch_add(1, std::memory_order_release);
        progress_.notify_all();
    }
    // Blocks until `frames` are decoded, decoding ended or the track was cancelled; the frames
    // decoded by then.
    std::int64_t awaitDecoded(std::int64_t frames) const;
    // The frames the grid detection reads: the first 150 seconds, as far as decoded.
    std::int64_t gridFrames(bool followDecoding) const;
    // Hands the mono mix of every frame of the whole bins to `frame` and closes each bin with
    // `bin` (its size); false when cancelled or for a second of audio or less.
    template <class Frame, class Bin>
    bool passBins(double binsPerSecond, bool followDecoding, Frame&& frame, Bin&& bin) const;

    struct FreeSamples {
        void operator()(std::int16_t* p) const;
    };
    using SampleMemory = std::unique_ptr<std::int16_t[], FreeSamples>;

    TrackAudio(QString url, std::unique_ptr<AudioFileReader> reader, double sampleRate, std::int64_t frameCapacity,
               SampleMemory samples);

    const QString url_;
    const double sampleRate_;
    const std::int64_t frameCapacity_;
    const SampleMemory samples_;
    const std::unique_ptr<std::atomic<std::int64_t>> decoded_;
    const std::unique_ptr<std::atomic<int>> complete_;
    std::atomic<bool> cancelled_{false};
    // Counts every step a follower waits for (a chunk, the end, a cancel), so none is missed.
    mutable std::atomic<std::uint32_t> progress_{0};
    std::mutex decodeLock_;
    std::unique_ptr<AudioFileReader> file_;  // open until decoding ends; guarded by decodeLock_
};

}  // namespace marovelle
