#pragma once

#include "library/model/AudioAnalysis.h"
#include "library/settings/ProcessingOptions.h"

#include <optional>
#include <utility>

namespace marovelle {

struct AudioMeasurement;

// The cuts and the gain that the encoder applies to one file.
struct ProcessingPlan {
    double trimStart = 0;             // seconds; 0 = no leading trim
    std::optional<double> trimEnd;    // seconds in the source; absent = to the end
    double gain = 0;                  // dB, a multiple of 0.1
    bool limiter = false;             // peak limiter at the true-peak ceiling

    bool operator==(const ProcessingPlan&) const = default;
};

// Decides trims and gain from one analysis pass. The analysis record is the same
// decision as the track stores it, with tempo and key left for later steps.
std::pair<ProcessingPlan, AudioAnalysis> makeProcessingPlan(const AudioMeasurement& measurement,
                                                            const ProcessingOptions& options);

}  // namespace marovelle
