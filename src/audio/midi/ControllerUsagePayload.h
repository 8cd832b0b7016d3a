#pragma once

#include <QByteArray>
#include <QUuid>

#include <vector>

#include "audio/midi/ControllerUsageEvent.h"

namespace marovelle {

// The body of one anonymous usage report: the day's bucket and all its events, by key.
struct ControllerUsagePayload {
    QUuid bucket;
    std::vector<ControllerUsageEvent> events;
    bool consent = true;

    QByteArray toJson() const;
    bool operator==(const ControllerUsagePayload&) const = default;
};

}  // namespace marovelle
