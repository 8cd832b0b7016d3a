#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "library/model/Date.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"

namespace marovelle {

// The tracks of one artist, found by a normalised form of the display artist.
struct LibraryArtist {
    QString id;    // "name:" + normalised artist, or "unknown:"
    QString name;  // the first track's artist, white space collapsed
    std::vector<Job> jobs;

    // With `preservingOrder` the groups come in the order of their first track; otherwise
    // by name in file-manager order, the group without artist last.
    static std::vector<LibraryArtist> group(const std::vector<Job>& jobs, bool preservingOrder);
    static std::vector<LibraryArtist> group(const JobList& jobs, bool preservingOrder);
    std::optional<Date> lastPlayed() const;

    bool operator==(const LibraryArtist&) const = default;
};

}  // namespace marovelle
