#pragma once

#include <optional>

#include "audio/midi/DJControl.h"

namespace marovelle {

// The one event the controller hands to its handler.
struct ControlEvent {
    using Kind = djcontrol::Kind;

    DJControl control = DJControl::playA;
    double value = 0;  // absolute: 0 … 1; relative: signed step; button: 1 press, 0 release; layer: its number
    Kind kind = Kind::button;
    std::optional<double> parameter;
    bool cancelled = false;  // a release the hardware never sent

    bool operator==(const ControlEvent&) const = default;
};

}  // namespace marovelle
