#pragma once

#include <optional>

#include "library/model/Waveform.h"

namespace marovelle {

// What reading a file for the library player found; held in memory only.
struct TrackAnalysis {
    std::optional<Waveform> waveform;
    std::optional<double> bpm;
};

}  // namespace marovelle
