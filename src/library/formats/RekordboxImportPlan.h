#pragma once

#include <QString>
#include <QUuid>

#include <vector>

#include "library/formats/RekordboxLibrary.h"
#include "library/model/Job.h"

namespace marovelle {

// What a rekordbox import would do with each track of the collection, matched by file
// path. A snapshot of the library and the file system at one moment.
struct RekordboxImportPlan {
    struct Match {
        QUuid jobID;
        RekordboxLibrary::Track track;

        bool operator==(const Match&) const = default;
    };

    std::vector<Match> matched;                     // the file is a library track
    std::vector<RekordboxLibrary::Track> toImport;  // the file exists but is not in the library; one per file
    std::vector<RekordboxLibrary::Track> missing;   // no location, or no file there

    // Reads the file system (existence, links); changes nothing.
    static RekordboxImportPlan make(const std::vector<RekordboxLibrary::Track>& tracks, const std::vector<Job>& jobs);

    // Two paths name the same file when their keys are equal: absolute, links resolved
    // where the file exists, no "." or ".." components.
    static QString pathKey(const QString& path);

    bool operator==(const RekordboxImportPlan&) const = default;
};

}  // namespace marovelle
