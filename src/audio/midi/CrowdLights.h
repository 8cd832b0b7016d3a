#pragma once

#include <cstdint>
#include <optional>

namespace marovelle {

// The crowd of a hosted live room on the controller's eight sampler pads: all pads blink after
// a drop, flash on a peak, and a single lit pad runs around while the energy is high, faster
// the higher it is. Times are seconds of one monotonic clock.
struct CrowdLights {
    double energy = 0;
    std::optional<double> energyAt;
    std::optional<double> dropAt;
    std::optional<double> peakAt;

    void applyEnergy(double value, double now);
    void applyPeak(double now) { peakAt = now; }
    void applyDrop(double now);
    // Bit i lights pad i+1; nothing when the crowd has nothing to show.
    std::optional<std::uint8_t> mask(double now) const;
    bool operator==(const CrowdLights&) const = default;
};

}  // namespace marovelle
