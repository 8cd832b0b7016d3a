#pragma once

#include <QUuid>

#include <array>
#include <vector>

namespace marovelle {

// The overview of a stem set for drawing: per 10 ms bin the largest absolute sample of each
// of the four parts. A new id per computation tells a view that it has something new to draw.
struct StemWaveforms {
    QUuid id = QUuid::createUuid();
    std::vector<std::array<float, 4>> peaks;
    double secondsPerBin = 0;
    double duration = 0;

    // `samples` in the layout of "stems.f32": eight floats a frame, two per part.
    static StemWaveforms compute(const float* samples, qint64 frames, double sampleRate);

    bool operator==(const StemWaveforms&) const = default;
};

}  // namespace marovelle
