#pragma once

#include <array>
#include <cmath>
#include <optional>

#include "audio/midi/DJControl.h"

namespace marovelle {

// Holds a hardware position back until it reaches the software's value: a value passes when
// it lands within the threshold of the software value or crosses it. Once a control has been
// picked up it follows the hardware for as long as the software still shows what the hardware
// last sent (or what it showed when that was sent, while the engine has not taken it yet), so
// a fast sweep keeps going; a change from elsewhere makes it wait for the pick-up again.
struct SoftTakeover {
    double threshold = 0.03;
    std::array<std::optional<double>, djcontrol::count> last{};

    // True when the event for `control` with hardware value `v` may pass.
    bool admit(DJControl control, double v, std::optional<double> software) {
        const std::size_t i = std::size_t(control);
        const std::optional<double> previous = last[i];
        last[i] = v;
        if (!software)
            return pass(i, v, software);
        const double sw = *software;
        Pickup& held = m_pickup[i];
        if (held.owned && (same(sw, held.sent) || same(sw, held.softwareThen)))
            return pass(i, v, software);
        if (std::abs(v - sw) <= threshold || (previous && ((*previous < sw && v >= sw) || (*previous > sw && v <= sw))))
            return pass(i, v, software);
        held.owned = false;
        return false;
    }
    void forget() {
        last.fill(std::nullopt);
        m_pickup.fill(Pickup{});
    }

private:
    struct Pickup {
        bool owned = false;
        double sent = 0;
        double softwareThen = 0;
    };
    static bool same(double a, double b) { return std::abs(a - b) <= 1e-6; }
    bool pass(std::size_t i, double v, std::optional<double> software) {
        m_pickup[i] = Pickup{software.has_value(), v, software.value_or(0)};
        return true;
    }
    std::array<Pickup, djcontrol::count> m_pickup{};
};

}  // namespace marovelle
