#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "library/model/Job.h"
#include "library/model/JobList.h"

namespace marovelle {

// A small statistic of the finished tracks for the library insights.
struct LibraryOverview {
    struct TempoBin {
        int start = 0;  // BPM, inclusive
        int width = 0;
        int count = 0;
        // The search text that lists the bin's tracks.
        QString query() const;
        bool operator==(const TempoBin&) const = default;
    };
    struct Artist {
        QString name;
        int count = 0;
        bool operator==(const Artist&) const = default;
    };

    std::vector<TempoBin> tempo;  // ascending, at most 16 bins, empty bins included
    std::vector<Artist> artists;  // at most five
    int analyzed = 0;

    LibraryOverview() = default;
    explicit LibraryOverview(const JobList& jobs);
    bool operator==(const LibraryOverview&) const = default;
};

// The last overview, rebuilt only after the store assigned its track list anew.
struct LibraryOverviewCache {
    std::optional<qint64> revision;
    LibraryOverview value;
    int builds = 0;

    const LibraryOverview& overview(qint64 jobsRevision, const JobList& jobs);
};

}  // namespace marovelle
