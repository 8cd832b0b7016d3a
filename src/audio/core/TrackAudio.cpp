#include "audio/core/TrackAudio.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "library/analysis/BeatAnalyzer.h"
#include "library/analysis/ThreeBandCrossover.h"
#include "platform/audio/AudioFileDecoder.h"

namespace marovelle {

void TrackAudio::FreeSamples::operator()(std::int16_t* p) const {
    std::free(p);
}

std::expected<std::shared_ptr<TrackAudio>, AudioFileError> TrackAudio::open(const QString& url) {
    auto decoder = AudioFileDecoder::open(url);
    if (!decoder)
        return std::unexpected(decoder.error());
    return open(url, std::move(*decoder));
}

std::expected<std::shared_ptr<TrackAudio>, AudioFileError> TrackAudio::open(const QString& url,
                                                                           std::unique_ptr<AudioFileReader> reader) {
    if (!reader || reader->channelCount() < 1 || !(reader->sampleRate() > 0))
        return std::unexpected(AudioFileError::unsupportedCodec);
    const std::int64_t capacity = std::max<std::int64_t>(reader->frameLength(), 0);
    // Zeroed memory straight from the system: untouched pages cost nothing, and a reader running
    // ahead of the decoder finds silence rather than stale bytes.
    constexpr std::int64_t maxFrames = std::int64_t(1) << 40;
    void* memory = capacity < maxFrames ? std::calloc(size_t(capacity + guardFrames) * 2, sizeof(std::int16_t))
                                        : nullptr;
    if (!memory)
        return std::unexpected(AudioFileError::outOfMemory);
    const double rate = reader->sampleRate();
    return std::shared_ptr<TrackAudio>(
        new TrackAudio(url, std::move(reader), rate, capacity, SampleMemory(static_cast<std::int16_t*>(memory))));
}

TrackAudio::TrackAudio(QString url, std::unique_ptr<AudioFileReader> reader, double sampleRate,
                       std::int64_t frameCapacity, SampleMemory samples)
    : url_(std::move(url)),
      sampleRate_(sampleRate),
      frameCapacity_(frameCapacity),
      samples_(std::move(samples)),
      decoded_(std::make_unique<std::atomic<std::int64_t>>(0)),
      complete_(std::make_unique<std::atomic<int>>(0)),
      file_(std::move(reader)) {}

TrackAudio::~TrackAudio() = default;

void TrackAudio::decode(const std::function<void()>& progressed) {
    const auto report = [&progressed] {
        if (progressed)
            progressed();
    };
    std::lock_guard lock(decodeLock_);
    if (complete_->load(std::memory_order_acquire) == 1) {
        report();
        return;
    }
    auto finish = [this, &report](std::int64_t frames) {
        std::fill_n(samples_.get() + frames * 2, guardFrames * 2, std::int16_t(0));
        decoded_->store(frames, std::memory_order_release);
        complete_->store(1, std::memory_order_release);
        announceProgress();
        file_.reset();
        report();
    };
    if (!file_ || frameCapacity_ < 1) {
        finish(0);
        return;
    }
    const int channels = file_->channelCount();
    std::vector<float> buffer;
    try {
        buffer.resize(size_t(chunkFrames) * size_t(channels));
    } catch (const std::bad_alloc&) {
        finish(0);
        return;
    }
    std::int16_t* out = samples_.get();
    std::int64_t n = 0;
    while (!cancelled_.load(std::memory_order_relaxed) && n < frameCapacity_) {
        const std::int64_t want = std::min(chunkFrames, frameCapacity_ - n);
        const auto got = file_->read(std::span<float>(buffer.data(), size_t(want) * size_t(channels)));
        // A read error ends the track here; what was decoded stays valid.
        if (!got || *got <= 0)
            break;
        const std::int64_t count = std::min(*got, want);
        const int right = channels > 1 ? 1 : 0;
        for (std::int64_t i = 0; i < count; ++i) {
            const float* frame = buffer.data() + i * channels;
            out[(n + i) * 2] = sampleFromFloat(frame[0]);
            out[(n + i) * 2 + 1] = sampleFromFloat(frame[right]);
        }
        n += count;
        decoded_->store(n, std::memory_order_release);
        announceProgress();
        report();
    }
    finish(n);
}

std::int64_t TrackAudio::waveformBinSize(double sampleRate, double binsPerSecond) {
    const double size = sampleRate / binsPerSecond;
    const std::int64_t frames = std::isfinite(size) && size < 1e15 ? std::int64_t(size) : 0;
    return std::max<std::int64_t>(frames, 64);
}

std::int64_t TrackAudio::awaitDecoded(std::int64_t frames) const {
    for (;;) {
        const std::uint32_t seen = progress_.load(std::memory_order_acquire);
        const std::int64_t available = decoded_->load(std::memory_order_acquire);
        if (available >= frames || isComplete() || isCancelled())
            return available;
        progress_.wait(seen, std::memory_order_acquire);
    }
}

// The mean of both channels, back on the float scale.
constexpr float monoScale = 1.7125987e-5f;

template <class Frame, class Bin>
bool TrackAudio::passBins(double binsPerSecond, bool followDecoding, Frame&& frame, Bin&& bin) const {
    std::int64_t available = decoded_->load(std::memory_order_acquire);
    if (!followDecoding && available <= std::int64_t(sampleRate_))
        return false;
    const std::int64_t binSize = waveformBinSize(sampleRate_, binsPerSecond);
    const std::int64_t bins = (followDecoding ? frameCapacity_ : available) / binSize;
    const std::int16_t* in = samples_.get();
    for (std::int64_t index = 0; index < bins; ++index) {
        if (cancelled_.load(std::memory_order_relaxed))
            return false;
        if ((index + 1) * binSize > available) {
            if (!followDecoding)
                break;
            available = awaitDecoded((index + 1) * binSize);
            if ((index + 1) * binSize > available)
                break;
        }
        const std::int16_t* samples = in + index * binSize * 2;
        for (std::int64_t i = 0; i < binSize; ++i, samples += 2)
            frame((float(samples[0]) + float(samples[1])) * monoScale);
        bin(float(binSize));
    }
    return !cancelled_.load(std::memory_order_relaxed) && available > std::int64_t(sampleRate_);
}

TrackAudio::WaveformResult TrackAudio::makeWaveform(double binsPerSecond, bool estimateTempo, bool followDecoding) const {
    std::optional<BeatAnalyzer> beats;
    if (estimateTempo)
        beats.emplace(sampleRate_);
    ThreeBandCrossover bands(sampleRate_);
    std::vector<float> amplitude, low, mid, high;
    for (std::vector<float>* points : {&amplitude, &low, &mid, &high})
        points->reserve(size_t(frameCapacity_ / waveformBinSize(sampleRate_, binsPerSecond)));
    float full = 0, sumLow = 0, sumMid = 0, sumHigh = 0;
    const bool whole = passBins(
        binsPerSecond, followDecoding,
        [&](float x) {
            if (beats)
                beats->process(x);
            const auto split = bands.split(x);
            full += x * x;
            sumLow += split.low * split.low;
            sumMid += split.mid * split.mid;
            sumHigh += split.high * split.high;
        },
        [&](float size) {
            amplitude.push_back(std::sqrt(full / size));
            low.push_back(std::sqrt(sumLow / size));
            mid.push_back(std::sqrt(sumMid / size));
            high.push_back(std::sqrt(sumHigh / size));
            full = sumLow = sumMid = sumHigh = 0;
        });
    if (!whole)
        return {};
    WaveformResult result;
    if (beats)
        result.estimatedBPM = beats->estimateTempo();
    if (amplitude.size() >= 3)
        result.waveform = Waveform::fromRawPoints(std::move(amplitude), std::move(low), std::move(mid), std::move(high));
    return result;
}

std::optional<TrackAudio::WaveformHalf> TrackAudio::makeWaveformHalf(double binsPerSecond, bool upper,
                                                                    bool followDecoding) const {
    ThreeBandCrossover bands(sampleRate_);
    WaveformHalf half;
    for (std::vector<float>* points : {&half.first, &half.second})
        points->reserve(size_t(frameCapacity_ / waveformBinSize(sampleRate_, binsPerSecond)));
    float first = 0, second = 0;
    const auto close = [&](float size) {
        half.first.push_back(std::sqrt(first / size));
        half.second.push_back(std::sqrt(second / size));
        first = second = 0;
    };
    const bool whole = upper ? passBins(
                                   binsPerSecond, followDecoding,
                                   [&](float x) {
                                       const auto split = bands.splitUpper(x);
                                       first += split.mid * split.mid;
                                       second += split.high * split.high;
                                   },
                                   close)
                             : passBins(
                                   binsPerSecond, followDecoding,
                                   [&](float x) {
                                       const float low = bands.splitLow(x);
                                       first += x * x;
                                       second += low * low;
                                   },
                                   close);
    if (!whole)
        return std::nullopt;
    return half;
}

std::optional<Waveform> TrackAudio::joinWaveform(WaveformHalf levelAndLow, WaveformHalf midAndHigh) {
    if (levelAndLow.first.size() < 3 || midAndHigh.first.size() != levelAndLow.first.size())
        return std::nullopt;
    return Waveform::fromRawPoints(std::move(levelAndLow.first), std::move(levelAndLow.second),
                                   std::move(midAndHigh.first), std::move(midAndHigh.second));
}

std::optional<double> TrackAudio::estimateTempo(double binsPerSecond, bool followDecoding) const {
    BeatAnalyzer beats(sampleRate_);
    if (!passBins(binsPerSecond, followDecoding, [&beats](float x) { beats.process(x); }, [](float) {}))
        return std::nullopt;
    return beats.estimateTempo();
}

std::int64_t TrackAudio::gridFrames(bool followDecoding) const {
    const std::int64_t window = std::int64_t(sampleRate_ * 150);
    const std::int64_t available =
        followDecoding ? awaitDecoded(window) : decoded_->load(std::memory_order_acquire);
    return std::min(available, window);
}

std::optional<BeatGrid::Onsets> TrackAudio::measureOnsets(bool followDecoding) const {
    const std::int64_t frames = gridFrames(followDecoding);
    const std::span<const std::int16_t> all(samples_.get(), size_t(frameCapacity_ + guardFrames) * 2);
    return BeatGrid::onsetsInTrackAudio(all, frames, sampleRate_, &cancelled_);
}

std::optional<BeatGrid::Result> TrackAudio::detectBeatGrid(double tempoHint, bool followDecoding) const {
    const std::int64_t frames = gridFrames(followDecoding);
    const std::span<const std::int16_t> all(samples_.get(), size_t(frameCapacity_ + guardFrames) * 2);
    const auto details = BeatGrid::detectInTrackAudio(all, frames, sampleRate_, tempoHint, &cancelled_);
    if (!details)
        return std::nullopt;
    return details->result;
}

}  // namespace marovelle
