#pragma once

#include <QString>

#include <optional>

namespace marovelle {

// Duration of `beats` beats in seconds at the tempo (120 BPM when absent or not above 0) and
// playback rate (at least 0.03; 1 when not finite).
double beatSeconds(std::optional<double> tempo, double rate, double beats);

// "1/16", "1/8", "1/4", "1/2", "3/4" for those lengths; every other length as a plain number.
QString beatFractionLabel(double beats);

}  // namespace marovelle
