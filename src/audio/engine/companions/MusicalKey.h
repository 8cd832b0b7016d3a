#pragma once

#include <QFuture>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace marovelle {

class ProcessStreamer;

// One of the 24 keys. Wherever a key is stored, it is stored as `raw`.
struct MusicalKey {
    // 0-11 the major keys, 12-23 the minor keys; within each half the tonic's pitch
    // class (0 = C ... 11 = B): 0 is C major, 21 A minor.
    int raw = 0;

    struct ColorComponents {
        double hue = 0;
        double saturation = 0;
        double brightness = 0;
        bool operator==(const ColorComponents&) const = default;
    };

    // Decoding rate of the detection: mono 32-bit floats at this rate.
    static constexpr int detectionSampleRate = 11025;
    // FFT frame of the estimator.
    static constexpr int frameSize = 8192;

    // "8B", "8A" ...: the number on the Camelot wheel, "B" for major, "A" for minor.
    QString camelot() const;

    // Harmonic distance 0-7: steps around the wheel, plus 1 when exactly one key is minor.
    // Symmetric; 0 only for equal Camelot codes.
    static int camelotDistance(int a, int b);

    // Decodes `file` with ffmpeg through `runner` (fresh, one run; the caller may pause or
    // cancel it) and estimates its key off the calling thread. Every failure, a
    // cancellation and 10 s of audio or less give no key.
    static QFuture<std::optional<MusicalKey>> detect(const QString& ffmpeg, const QString& file,
                                                     std::shared_ptr<ProcessStreamer> runner);

    // The estimator on mono samples. With a runner, it waits between frames while the runner
    // is paused and gives up once it is cancelled.
    static std::optional<MusicalKey> estimate(std::span<const float> samples, double sampleRate,
                                              ProcessStreamer* runner = nullptr);

    // Pearson correlation of two pitch-class profiles.
    static double correlation(const std::array<double, 12>& a, const std::array<double, 12>& b);

    // Base colour of a key index on the views' key colour wheel, each component 0-1.
    static ColorComponents colorComponents(int key);

    bool operator==(const MusicalKey&) const = default;
};

// Relative luminance of an sRGB colour given as hue, saturation and brightness (0-1 each).
double relativeLuminance(double hue, double saturation, double brightness);

inline size_t qHash(const MusicalKey& key, size_t seed = 0) noexcept { return ::qHash(key.raw, seed); }

}  // namespace marovelle

template <>
struct std::hash<marovelle::MusicalKey> {
    size_t operator()(const marovelle::MusicalKey& key) const noexcept { return std::hash<int>()(key.raw); }
};
