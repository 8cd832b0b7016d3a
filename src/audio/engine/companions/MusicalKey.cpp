#include "audio/engine/companions/MusicalKey.h"

#include "library/playlists/TrackQuery.h"

#include <QFileInfo>

#include "platform/dsp/RealFft.h"
#include "platform/process/ProcessDataCollector.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/work/BackgroundWork.h"

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace marovelle {

namespace {

// Krumhansl–Kessler probe-tone profiles, tonic first.
constexpr std::array<double, 12> majorProfile{6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, 12> minorProfile{6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Position on the Camelot wheel counted from 0: the relative major's tonic on the circle of
// fifths, C major at 7 ("8B"). The wheel is the one the track query reads keys with.
int camelotIndex(int raw) {
    return TrackQuery::camelotNumber(raw) - 1;
}

// Up to 10 s of audio is too little to name a key.
constexpr qsizetype minimumDetectionBytes = 40 * MusicalKey::detectionSampleRate;

}  // namespace

QString MusicalKey::camelot() const {
    return TrackQuery::camelotCode(raw);
}

int MusicalKey::camelotDistance(int a, int b) {
    return TrackQuery::camelotDistance(a, b);
}

double MusicalKey::correlation(const std::array<double, 12>& a, const std::array<double, 12>& b) {
    double meanA = 0, meanB = 0;
    for (int i = 0; i < 12; ++i) {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= 12;
    meanB /= 12;
    double numerator = 0, sumA = 0, sumB = 0;
    for (int i = 0; i < 12; ++i) {
        const double da = a[i] - meanA, db = b[i] - meanB;
        numerator += da * db;
        sumA += da * da;
        sumB += db * db;
    }
    return numerator / std::max(std::sqrt(sumA * sumB), 1e-9);
}

MusicalKey::ColorComponents MusicalKey::colorComponents(int key) {
    return {.hue = double((camelotIndex(key) + 6) % 12) / 12.0,
            .saturation = key < 12 ? 0.5 : 0.62,
            .brightness = 0.95};
}

double relativeLuminance(double hue, double saturation, double brightness) {
    double x = std::fmod(hue * 6, 6);
    // A hue that is no number would leave no sector; it reads as red.
    if (!std::isfinite(x))
        x = 0;
    const int i = int(std::floor(x));
    const double f = x - i;
    const double v = brightness, s = saturation;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r, g, b;
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

std::optional<MusicalKey> MusicalKey::estimate(std::span<const float> samples, double sampleRate, ProcessStreamer* runner) {
    constexpr int half = frameSize / 2;
    const size_t n = samples.size();
    if (n <= 32768)
        return std::nullopt;
    if (!std::isfinite(sampleRate) || sampleRate <= 0 || sampleRate > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    const auto fft = RealFft::forSize(frameSize);
    if (!fft)
        return std::nullopt;

    std::vector<float> window(frameSize);
    RealFft::hannWindow(window);

    // Which pitch class each bin feeds, and how strongly: bins near a semitone's centre
    // count fully, those a third of a semitone off hardly at all.
    std::vector<int8_t> pitchClass(half, -1);
    std::vector<float> weight(half, 0.0f);
    for (int k = 1; k < half; ++k) {
        const double f = k * (sampleRate / frameSize);
        if (f < 55 || f > 2000)
            continue;
        const double midi = 12 * std::log2(f / 440) + 69;
        const double nearest = std::round(midi);
        const double deviation = std::abs(midi - nearest);
        if (deviation < 0.35) {
            pitchClass[k] = int8_t(((int(nearest) % 12) + 12) % 12);
            weight[k] = float(1 - deviation / 0.35);
        }
    }

    // Long tracks: frames without overlap halve the work.
    const size_t hop = int64_t(480) * int64_t(sampleRate) < int64_t(n) ? frameSize : frameSize / 2;

    std::array<double, 12> profile{};
    std::vector<float> frame(frameSize);
    std::vector<std::complex<float>> spectrum(size_t(fft->binCount()));
    for (size_t start = 0; start + frameSize <= n; start += hop) {
        if (runner && (!runner->waitWhilePaused() || runner->isCancelled()))
            return std::nullopt;
        for (int i = 0; i < frameSize; ++i)
            frame[i] = samples[start + i] * window[i];
        fft->forward(frame, spectrum);
        std::array<double, 12> chroma{};
        for (int k = 1; k < half; ++k) {
            if (pitchClass[k] < 0)
                continue;
            // Magnitudes on the scale of a packed real FFT, twice the plain DFT, which the
            // silence threshold below is set for.
            const float re = 2 * spectrum[k].real(), im = 2 * spectrum[k].imag();
            const float product = std::sqrt(re * re + im * im) * weight[k];
            chroma[pitchClass[k]] += product;
        }
        double total = 0;
        for (double c : chroma)
            total += c;
        if (total > 1e-6) {
            for (int c = 0; c < 12; ++c)
                profile[c] += chroma[c] / total;
        }
    }

    double sum = 0;
    for (double p : profile)
        sum += p;
    if (!(sum > 0))
        return std::nullopt;

    double best = -std::numeric_limits<double>::infinity();
    int bestIndex = 0;
    for (int r = 0; r < 12; ++r) {
        std::array<double, 12> rotated;
        for (int j = 0; j < 12; ++j)
            rotated[j] = profile[(r + j) % 12];
        const double major = correlation(rotated, majorProfile);
        const double minor = correlation(rotated, minorProfile);
        if (major > best) {
            best = major;
            bestIndex = r;
        }
        if (minor > best) {
            best = minor;
            bestIndex = r + 12;
        }
    }
    return MusicalKey{bestIndex};
}

QFuture<std::optional<MusicalKey>> MusicalKey::detect(const QString& ffmpeg, const QString& file,
                                                      std::shared_ptr<ProcessStreamer> runner) {
    const QStringList arguments{
        QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-i"), QFileInfo(file).absoluteFilePath(), QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"),
        QStringLiteral("-ar"), QString::number(detectionSampleRate), QStringLiteral("-f"), QStringLiteral("f32le"),
        QStringLiteral("-")};
    auto collector = std::make_shared<ProcessDataCollector>();
    const auto analyse = [collector, runner](const ProcessResult& result) -> std::optional<MusicalKey> {
        if (result.status != 0)
            return std::nullopt;
        const QByteArray bytes = collector->buffer();
        if (bytes.size() <= minimumDetectionBytes)
            return std::nullopt;
        if (!runner->waitWhilePaused() || runner->isCancelled())
            return std::nullopt;
        static_assert(std::endian::native == std::endian::little, "f32le is read as native floats");
        // Copied out because the buffer need not be float-aligned.
        std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
        return estimate(samples, detectionSampleRate, runner.get());
    };
    BackgroundWork& work = runner->work();
    return runner
        ->run(ffmpeg, arguments, {}, [collector](const QByteArray& chunk) { collector->append(chunk); },
              [](const QString&) {})
        .then([&work, analyse](const ProcessResult& result) {
            return work.run(BackgroundWork::Priority::background, [analyse, result] { return analyse(result); });
        })
        .unwrap();
}

}  // namespace marovelle
