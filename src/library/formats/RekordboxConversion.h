#pragma once

#include "library/model/DJMemory.h"

namespace marovelle {

// `current` with what a rekordbox import brought: each part (grid, cue point, hot cues,
// saved loops, memory cues) is taken whole, and only where the track has none of its own.
// An analysed grid is replaced, a grid set by hand never.
DJMemory mergingImport(const DJMemory& current, const DJMemory& imported);

}  // namespace marovelle
