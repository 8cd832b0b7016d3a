#pragma once

#include <QtGlobal>

namespace marovelle {

// The running counters of the statistics record that the daily missions read. The
// statistics store lives above the library and hands these over.
struct MissionCounters {
    qint64 downloads = 0;
    qint64 tracksSorted = 0;
    qint64 tracksPlayed = 0;
    qint64 crossfades = 0;
    qint64 djTransitions = 0;
    qint64 djHotCues = 0;
    qint64 queuedNext = 0;

    bool operator==(const MissionCounters&) const = default;
};

}  // namespace marovelle
