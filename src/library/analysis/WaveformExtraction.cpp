#include "library/analysis/WaveformExtraction.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "platform/process/ProcessStreamer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#if defined(__SSE__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace marovelle {

namespace {

// The filters ring out into subnormal numbers after every loud passage, which x86 handles
// about a hundred times slower; flushing them to zero changes no visible value.
class SubnormalsFlushed {
public:
#if defined(__SSE__)
    SubnormalsFlushed() : saved_(_mm_getcsr()) {
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
        _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    }
    ~SubnormalsFlushed() { _mm_setcsr(saved_); }

private:
    unsigned int saved_;
#endif
};

}  // namespace

int WaveformExtraction::samplesPerPoint(double durationSeconds, double sampleRate, int points) {
    const double perPoint = std::trunc(durationSeconds * sampleRate / double(std::max(points, 1)));
    if (!(perPoint > 256))
        return 256;
    return perPoint >= double(INT_MAX) ? INT_MAX : int(perPoint);
}

WaveformExtraction::WaveformExtraction(double sampleRate, int samplesPerPoint, int expectedPoints)
    : crossover_(sampleRate), beats_(sampleRate), samplesPerPoint_(std::max(samplesPerPoint, 1)) {
    const size_t reserve = size_t(std::max(expectedPoints, 0)) + 1;
    for (auto* v : {&rawAmplitude_, &rawLow_, &rawMid_, &rawHigh_})
        v->reserve(reserve);
}

void WaveformExtraction::process(std::span<const float> samples) {
    const SubnormalsFlushed flushed;
    for (float x : samples) {
        if (!std::isfinite(x))
            x = 0;
        beats_.process(x);
        const ThreeBandCrossover::Bands bands = crossover_.split(x);
        sumFull_ += x * x;
        sumLow_ += bands.low * bands.low;
        sumMid_ += bands.mid * bands.mid;
        sumHigh_ += bands.high * bands.high;
        if (++count_ == samplesPerPoint_)
            closePoint(count_);
    }
}

void WaveformExtraction::closePoint(int count) {
    const float n = float(count);
    rawAmplitude_.push_back(std::sqrt(sumFull_ / n));
    rawLow_.push_back(std::sqrt(sumLow_ / n));
    rawMid_.push_back(std::sqrt(sumMid_ / n));
    rawHigh_.push_back(std::sqrt(sumHigh_ / n));
    count_ = 0;
    sumFull_ = sumLow_ = sumMid_ = sumHigh_ = 0;
}

std::optional<Waveform> WaveformExtraction::finish() {
    if (count_ > samplesPerPoint_ / 4)
        closePoint(count_);
    count_ = 0;
    sumFull_ = sumLow_ = sumMid_ = sumHigh_ = 0;
    if (rawAmplitude_.size() < 3)
        return std::nullopt;
    return Waveform::fromRawPoints(std::move(rawAmplitude_), std::move(rawLow_), std::move(rawMid_),
                                   std::move(rawHigh_));
}

namespace {

// What one extraction run shares between the runner's two reading threads.
struct ExtractionRun {
    explicit ExtractionRun(int points) : points(points) {}

    const int points;
    std::mutex lock;
    // ffmpeg's description of its input, read from standard error.
    bool inInputSection = false;
    bool headerDone = false;
    std::optional<double> duration;
    std::optional<double> sampleRate;
    // Samples that arrive before the header has been read, and bytes of a float split
    // between two chunks.
    QByteArray pending;
    QByteArray partial;
    bool unusable = false;
    std::optional<WaveformExtraction> extraction;

    void readHeaderLine(const QString& line) {
        static const QRegularExpression durationPattern(QStringLiteral(R"(^\s*Duration:\s*(\d+):(\d{2}):(\d{2}(?:\.\d+)?))"));
        static const QRegularExpression audioPattern(QStringLiteral(R"(^\s*Stream #0:\d+\S*: Audio: .*?(\d+) Hz)"));
        if (headerDone)
            return;
        if (line.startsWith(QLatin1String("Input #0"))) {
            inInputSection = true;
            return;
        }
        if (line.startsWith(QLatin1String("Stream mapping")) || line.startsWith(QLatin1String("Output #"))) {
            begin();
            return;
        }
        if (!inInputSection)
            return;
        if (const auto m = durationPattern.match(line); m.hasMatch() && !duration) {
            duration = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
        } else if (line.trimmed().startsWith(QLatin1String("Duration:")) && !duration) {
            duration = std::numeric_limits<double>::quiet_NaN();  // "N/A": no length known
        } else if (const auto a = audioPattern.match(line); a.hasMatch() && !sampleRate) {
            sampleRate = a.captured(1).toDouble();
        }
    }

    // Settles the point size once the header is known; samples that came early go first.
    void begin() {
        if (headerDone)
            return;
        headerDone = true;
        if (!duration || !std::isfinite(*duration) || *duration <= 0 || !sampleRate || *sampleRate <= 0) {
            unusable = true;
            pending.clear();
            return;
        }
        extraction.emplace(*sampleRate, WaveformExtraction::samplesPerPoint(*duration, *sampleRate, points), points);
        feed(std::exchange(pending, {}));
    }

    void receive(const QByteArray& chunk) {
        if (unusable)
            return;
        if (!extraction) {
            pending.append(chunk);
            return;
        }
        feed(chunk);
    }

    void feed(const QByteArray& chunk) {
        static_assert(std::endian::native == std::endian::little, "f32le is read as native floats");
        QByteArray bytes = partial.isEmpty() ? chunk : partial + chunk;
        const qsizetype whole = bytes.size() - bytes.size() % qsizetype(sizeof(float));
        partial = bytes.mid(whole);
        // Nothing whole yet (the header often comes before any sample); memcpy must not
        // get the null data() of an empty vector.
        if (whole == 0)
            return;
        std::vector<float> samples(size_t(whole) / sizeof(float));
        std::memcpy(samples.data(), bytes.constData(), size_t(whole));
        extraction->process(samples);
    }
};

}  // namespace

QFuture<TrackAnalysis> WaveformExtraction::extract(const QString& ffmpeg, const QString& file, int points,
                                         std::shared_ptr<ProcessStreamer> runner) {
    const int wanted = std::max(points, 1);
    // Input information stays on (default log level): the header gives duration and rate.
    const QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
                                QStringLiteral("-i"), QFileInfo(file).absoluteFilePath(),
                                QStringLiteral("-map"), QStringLiteral("0:a:0"),
                                QStringLiteral("-ac"), QStringLiteral("1"),
                                QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")};
    auto run = std::make_shared<ExtractionRun>(wanted);
    const auto onOutput = [run, weakRunner = std::weak_ptr<ProcessStreamer>(runner)](const QByteArray& chunk) {
        const auto streamer = weakRunner.lock();
        if (streamer && streamer->isCancelled())
            return;
        std::lock_guard guard(run->lock);
        run->receive(chunk);
    };
    const auto onLine = [run](const QString& line) {
        std::lock_guard guard(run->lock);
        run->readHeaderLine(line);
    };
    return runner->run(ffmpeg, arguments, {}, onOutput, onLine)
        .then([run, runner](const ProcessResult&) {
            TrackAnalysis analysis;
            // A failed run still gives the points read before it stopped; a cancelled one
            // gives nothing.
            if (runner->isCancelled())
                return analysis;
            std::lock_guard guard(run->lock);
            run->begin();
            if (!run->extraction)
                return analysis;
            analysis.bpm = run->extraction->tempo();
            analysis.waveform = run->extraction->finish();
            return analysis;
        });
}

}  // namespace marovelle
