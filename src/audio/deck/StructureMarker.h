#pragma once

#include <optional>
#include <vector>

#include "library/model/Waveform.h"

namespace marovelle {

// A point of a track's structure as the waveform views draw it.
struct StructureMarker {
    enum class Kind { drop, breakdown, introEnd, outroStart };

    Kind kind = Kind::drop;
    double time = 0;         // seconds
    bool estimated = false;  // only suggested, not set by the DJ

    bool operator==(const StructureMarker&) const = default;
};

// Drops (a loud section entered from a clearly quieter stretch) and breakdowns (a quiet section
// after a loud one) from the waveform's energy in 4 s blocks, each snapped to the nearest bar
// line of the grid (2 s without a beat length) and kept inside the track; at most 12, none for
// 40 s of material or less.
std::vector<StructureMarker> detectStructureMarkers(const Waveform& waveform, double duration,
                                                    std::optional<double> beatLength, double gridOffset);

// The bar line where the first beat with bass energy sets in; the grid offset when nothing
// better is found.
double findFirstKick(const Waveform& waveform, double duration, double beatLength, double gridOffset);

}  // namespace marovelle
