#pragma once

#include <QUuid>

#include <optional>

#include "b2b/protocol/B2BDeckState.h"

namespace marovelle {

// The host's playhead as a guest carries it on between deck states: small differences are
// glided away, jumps are taken at once.
struct B2BPlayhead {
    std::optional<QUuid> generation;
    quint64 serial = 0;
    double source = 0;    // the state's position
    double hostTime = 0;  // of that position on the host's clock
    double rate = 0;      // track seconds per second
    double shown = 0;
    double received = 0;  // local time the state arrived

    // Takes the next state at the host's time, the local time and the one-way delay, and
    // answers the position to show.
    double advance(const B2BDeckState& state, double hostTime, double localTime, double delay);

    bool operator==(const B2BPlayhead&) const = default;
};

}  // namespace marovelle
