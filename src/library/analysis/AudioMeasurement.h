#pragma once

#include "library/analysis/ProcessingPlan.h"

#include <QList>

#include <optional>
#include <utility>

namespace marovelle {

// What one ffmpeg analysis pass measured.
struct AudioMeasurement {
    struct Silence {
        double start = 0;             // seconds, never negative
        std::optional<double> end;    // absent: still open, i.e. it lasts to the end

        bool operator==(const Silence&) const = default;
    };

    double duration = 0;              // seconds processed; 0 when nothing was reported
    std::optional<double> loudness;   // integrated, LUFS
    std::optional<double> truePeak;   // dBFS
    QList<Silence> silences;          // as ffmpeg reported them

    std::pair<ProcessingPlan, AudioAnalysis> processingPlan(const ProcessingOptions& options) const {
        return makeProcessingPlan(*this, options);
    }

    bool operator==(const AudioMeasurement&) const = default;
};

}  // namespace marovelle
