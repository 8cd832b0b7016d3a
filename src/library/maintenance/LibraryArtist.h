#pragma once

#include <QString>
#include <QtGlobal>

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

    // Where a track went: its group and its place there.
    struct Slot {
        quint32 group = 0;
        quint32 index = 0;
        bool operator==(const Slot&) const = default;
    };

    // With `preservingOrder` the groups come in the order of their first track; otherwise
    // by name in file-manager order, the group without artist last. `placed`, when given,
    // gets the slot of each track.
    static std::vector<LibraryArtist> group(const std::vector<Job>& jobs, bool preservingOrder);
    static std::vector<LibraryArtist> group(const JobList& jobs, bool preservingOrder,
                                            std::vector<Slot>* placed = nullptr);
    // The artist a track is grouped and named by: its display artist, white space collapsed.
    static QString groupedArtist(const Job& job);
    std::optional<Date> lastPlayed() const;

    bool operator==(const LibraryArtist&) const = default;
};

}  // namespace marovelle
