#include "audio/engine/EngineMeters.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

namespace {

float next(float shown, float peak) {
    if (!std::isfinite(peak))
        peak = 0;
    const float level = std::max(shown * EngineMeters::kDecay, peak);
    // Decaying from the shown value stops moving it visibly near 0.017; rather than freeze
    // there, a level that would no longer show its fall drops to the peak under it.
    if (level < shown && shown - level <= EngineMeters::kPublishStep)
        return peak;
    return level;
}

} // namespace

void EngineMeters::step(std::pair<float, float> peaks) {
    const std::pair<float, float> level{next(master_.first, peaks.first), next(master_.second, peaks.second)};
    const bool visible = std::abs(level.first - master_.first) > kPublishStep ||
                         std::abs(level.second - master_.second) > kPublishStep ||
                         (level.first == 0 && master_.first != 0) || (level.second == 0 && master_.second != 0);
    if (!visible)
        return;
    master_ = level;
    emit masterChanged();
}

} // namespace marovelle
