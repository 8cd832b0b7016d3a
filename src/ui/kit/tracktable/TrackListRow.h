#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "library/model/Job.h"
#include "ui/kit/tracktable/TrackBrowserMatch.h"
#include "ui/kit/tracktable/TrackDetailColumn.h"

namespace marovelle {

// One displayed row of the track list: exactly the texts, colours and numbers it shows,
// already formatted. Compared field by field to decide what must be redrawn.
struct TrackListRow {
    QUuid id;
    QString title;
    std::optional<QString> artist;
    std::optional<QString> key;       // Camelot code
    std::optional<QColor> keyColor;
    std::optional<QString> bpm;       // "%.1f" with a point
    std::optional<QString> duration;  // play time
    std::optional<double> seconds;    // as stored, also 0 or negative
    std::optional<QString> audioPath;
    TrackBrowserMatch match = TrackBrowserMatch::none;
    std::optional<QUrl> artwork;
    std::optional<int> rating;        // 1…6
    std::optional<QString> note;
    // One text per requested detail column.
    std::array<std::optional<QString>, TrackDetailColumn::count> details{};

    using Match = std::function<TrackBrowserMatch(const Job&)>;
    using Note = std::function<std::optional<QString>(const Job&)>;

    // Calls `match` once and `note` (when given) once for the track; `detailColumns` are the
    // requested ones (`requested` puts a set in their order, once per list).
    static TrackListRow make(const Job& job, const Match& match, const Note& note,
                             const std::vector<TrackDetailColumn::Value>& detailColumns);
    static std::vector<TrackDetailColumn::Value> requested(const QSet<TrackDetailColumn::Value>& detailColumns);

    // Whether the job's row shows a rating, a key.
    static bool rated(const Job& job) { return job.rating && *job.rating >= 1 && *job.rating <= 6; }
    static bool keyed(const Job& job) { return job.analysis && job.analysis->key && *job.analysis->key >= 0 && *job.analysis->key <= 23; }

    const std::optional<QString>& detail(TrackDetailColumn::Value v) const { return details[size_t(v)]; }

    // Colours compare by value and alpha: a different key colour is a different row.
    bool operator==(const TrackListRow&) const = default;
};

// The marks of a row that come from the DJ engine rather than from the track.
struct TrackListMarks {
    bool loadedA = false;
    bool loadedB = false;
    bool played = false;
    bool operator==(const TrackListMarks&) const = default;
};

}  // namespace marovelle
