#include "audio/stems/StemWaveforms.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

StemWaveforms StemWaveforms::compute(const float* samples, qint64 frames, double sampleRate) {
    StemWaveforms out;
    out.id = QUuid::createUuid();
    const qint64 perBin = std::max<qint64>(1, qint64(sampleRate / 100.0));
    frames = std::max<qint64>(0, frames);
    out.peaks.assign(size_t((frames + perBin - 1) / perBin), {0.f, 0.f, 0.f, 0.f});
    for (qint64 f = 0; f < frames; ++f) {
        const float* frame = samples + f * 8;
        std::array<float, 4>& bin = out.peaks[size_t(f / perBin)];
        for (int p = 0; p < 4; ++p)
            bin[p] = std::max({bin[p], std::fabs(frame[2 * p]), std::fabs(frame[2 * p + 1])});
    }
    out.secondsPerBin = double(perBin) / sampleRate;
    out.duration = double(frames) / sampleRate;
    return out;
}

}  // namespace marovelle
