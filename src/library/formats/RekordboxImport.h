#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

#include "library/formats/RekordboxImportPlan.h"
#include "library/formats/RekordboxLibrary.h"
#include "library/model/Date.h"
#include "library/model/DJMemory.h"
#include "library/model/Job.h"
#include "library/model/PlaylistFolder.h"
#include "library/model/UserPlaylist.h"

namespace marovelle {

// What the user chose to take over from rekordbox.
struct RekordboxOptions {
    bool marks = true;      // grid and position marks into the DJ preparation
    bool ratings = true;    // stars for tracks without a rating
    bool playlists = true;  // playlists with their folders
    bool files = true;      // queue the files the library does not have

    bool operator==(const RekordboxOptions&) const = default;
};

struct RekordboxResult {
    int updated = 0;
    int imported = 0;
    int playlists = 0;
    int missing = 0;
    int folders = 0;

    bool operator==(const RekordboxResult&) const = default;
};

// The changes a rekordbox import makes to the library, worked out over its values. The
// library store carries them out:
//
//   plan = RekordboxImportPlan::make(tracks, jobs)
//   files = RekordboxImport::filesToQueue(plan, options)
//   when files is not empty: imported = importFiles(files, no deep walk);
//                            plan = RekordboxImportPlan::make(tracks, jobs now)
//   changes = RekordboxImport::make(plan, collection, options, jobs, personalPreparation, folders, userPlaylists, now)
//   then: replace `updatedJobs` (by id), append `newFolders` as they are (their ids are
//   referred to), create `newPlaylists` in order; result = changes.result with
//   `imported` and `missing` (of the first plan) filled in.
struct RekordboxImport {
    struct NewPlaylist {
        QString name;
        std::vector<QUuid> trackIDs;
        std::optional<QUuid> folderID;

        bool operator==(const NewPlaylist&) const = default;
    };

    std::vector<Job> updatedJobs;            // only tracks that changed, in library order
    std::vector<PlaylistFolder> newFolders;  // parents before their children
    std::vector<NewPlaylist> newPlaylists;
    RekordboxResult result;                  // `updated`, `playlists`, `folders`

    using Preparation = std::function<std::optional<DJMemory>(const QUuid& jobID)>;

    // The paths to queue for import, in plan order.
    static QStringList filesToQueue(const RekordboxImportPlan& plan, const RekordboxOptions& options);

    // The per-track step: marks merged into `current` (or a fresh memory) where the track
    // has none of its own, stars where it has no rating.
    static void apply(Job& job, const RekordboxLibrary::Track& track, const std::optional<DJMemory>& current,
                      const RekordboxOptions& options, Date now);

    // Time and memory grow with the size of the collection, however deep its folders.
    static RekordboxImport make(const RekordboxImportPlan& plan, const RekordboxLibrary& collection,
                                const RekordboxOptions& options, const std::vector<Job>& jobs,
                                const Preparation& preparation, const std::vector<PlaylistFolder>& folders,
                                const std::vector<UserPlaylist>& userPlaylists, Date now);
};

}  // namespace marovelle
