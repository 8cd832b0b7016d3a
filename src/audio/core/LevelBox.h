#pragma once

#include "audio/core/RealtimePeak.h"

#include <utility>

namespace marovelle {

// The master's peak hold between two display frames: the render thread raises it after the
// limiter, the engine's frame step takes and empties it.
struct LevelBox {
    RealtimePeak left, right;

    void raise(std::pair<float, float> levels) {
        left.raise(levels.first);
        right.raise(levels.second);
    }
    std::pair<float, float> take() { return {left.take(), right.take()}; }
};

} // namespace marovelle
