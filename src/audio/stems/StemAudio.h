#pragma once

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace marovelle {

// The four separated parts of one track, per lane of every four-value gain or peak vector.
struct StemWaveforms {
    QUuid id = QUuid::createUuid();
    std::vector<std::array<float, 4>> peaks;  // one four-lane value per bin
    double secondsPerBin = 0;
    double duration = 0;

    bool operator==(const StemWaveforms&) const = default;
};

// The loaded stems of a track as a deck plays them: vocals, drums, bass and instruments.
struct StemAudio {
    enum class Part { vocals = 0, drums = 1, bass = 2, instruments = 3 };
    enum class Quality { balanced, studio };
    static constexpr std::array<Part, 4> allParts{Part::vocals, Part::drums, Part::bass, Part::instruments};

    struct Metadata {
        int version = 1;
        Quality quality = Quality::balanced;
        double sampleRate = 44100;
        std::int64_t frames = 0;
        std::vector<QString> order;  // part names in the order of the samples
        QString sha256;
        QString model;
        QString device;
        double seconds = 0;          // how long the separation took
        std::vector<float> peaks;
    };

    // Per frame the four parts, each as left and right: 8 floats a frame.
    std::vector<float> samples;
    Metadata metadata;
    std::optional<StemWaveforms> waveforms;
};

// A stem preparation or look-up that failed with its own German message.
struct StemFailure {
    QString message;
};

}  // namespace marovelle
