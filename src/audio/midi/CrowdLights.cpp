#include "audio/midi/CrowdLights.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

void CrowdLights::applyEnergy(double value, double now) {
    const double e = std::min(value, 1.0);
    energy = std::isfinite(e) && e >= 0 ? e : 0;
    energyAt = now;
}

void CrowdLights::applyDrop(double now) {
    dropAt = now;
    energy = 1;
    energyAt = now;
}

std::optional<std::uint8_t> CrowdLights::mask(double t) const {
    if (dropAt && *dropAt <= t && t - *dropAt < 1.6) {
        const auto phase = std::int64_t(std::floor((t - *dropAt) * 8));
        return phase % 2 == 0 ? std::uint8_t(255) : std::uint8_t(0);
    }
    if (peakAt && *peakAt <= t && t - *peakAt < 0.25)
        return std::uint8_t(255);
    if (energyAt && t - *energyAt < 12 && energy >= 0.75) {
        const double rate = (energy - 0.75) * 8 * 4 + 8;
        const auto step = std::int64_t(std::floor(t * rate)) % 8;
        return std::uint8_t(1u << ((step + 8) % 8));
    }
    return std::nullopt;
}

}  // namespace marovelle
