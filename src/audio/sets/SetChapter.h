#pragma once

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "audio/sets/RecordedSet.h"
#include "audio/sets/SetLog.h"
#include "audio/sets/SetMarker.h"

namespace marovelle {

// A place to jump to in a recording: a track heard while it was recorded, or a marker.
struct SetChapter {
    enum class Kind { track, marker };

    QUuid id;  // the log entry's or the marker's
    double offset = 0;
    Kind kind = Kind::track;
    QString title;
    std::optional<QString> artist;

    struct TrackChapters {
        std::vector<SetChapter> chapters;
        // No recording start in the log: offsets count from the set's start.
        bool estimated = false;
    };

    // The first log that names the recording's file.
    static std::optional<SetLog> matchingLog(const RecordedSet& set, const std::vector<SetLog>& logs);
    static TrackChapters trackChapters(const RecordedSet& set, const std::vector<SetLog>& logs);
    // Tracks and the set's markers in playing order; a track goes before a marker at the same offset.
    static std::vector<SetChapter> chapters(const RecordedSet& set, const std::vector<SetLog>& logs,
                                            const std::vector<SetMarker>& markers);
    // The track chapter playing at `position` (a quarter second early counts).
    static std::optional<SetChapter> current(double position, const std::vector<SetChapter>& chapters);

    QString displayText() const;

    bool operator==(const SetChapter&) const = default;
};

}  // namespace marovelle
