#pragma once

#include <QDateTime>
#include <QUuid>

namespace marovelle {

// One listened track, as the listening observation closes it.
struct PlayRecord {
    QUuid trackID;
    QDateTime started;
    double seconds = 0;

    bool operator==(const PlayRecord&) const = default;
};

}  // namespace marovelle
