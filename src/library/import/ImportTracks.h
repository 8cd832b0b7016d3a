#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

#include "library/model/AudioFormat.h"
#include "library/model/AudioIdentity.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"
#include "library/model/LibraryCounts.h"
#include "library/model/TrackPreparation.h"
#include "library/model/TrackTagValues.h"

namespace marovelle {

// What the import queue and pipeline read and change of the library: its tracks, its
// playlists where an import touches them, and the step updates of a running import. The
// library store is one; it hands itself over when the application is wired. Main thread.
class ImportTracks {
public:
    virtual ~ImportTracks() = default;

    virtual const JobList& jobs() const = 0;
    // The first job with the id; valid until the next write.
    virtual const Job* find(const QUuid& id) const = 0;
    virtual const LibraryCounts& counts() const = 0;
    virtual bool liveMode() const = 0;

    // One write of the tracks each.
    virtual void updateJob(const QUuid& id, const std::function<void(Job&)>& change) = 0;
    // A write when `edit` changed the list, or always when asked.
    virtual bool writeJobs(const std::function<void(JobList::Draft&)>& edit, bool always = false) = 0;

    // The step updates of a running import.
    virtual void markTakingOver(const QUuid& jobID) = 0;
    virtual void markReadingTitleInfo(const QUuid& jobID) = 0;
    virtual void markAnalysingLoudnessAndSilence(const QUuid& jobID) = 0;
    virtual void markAnalysingLoudness(const QUuid& jobID) = 0;
    virtual void markCheckingIdentity(const QUuid& jobID) = 0;
    virtual void markDetectingTempoAndKey(const QUuid& jobID) = 0;
    virtual void markConverting(const QUuid& jobID, AudioFormat target) = 0;
    virtual void setConversionProgress(const QUuid& jobID, double fraction) = 0;
    virtual void setIdentityAndImportedTags(const QUuid& jobID, const std::optional<AudioIdentity>& identity,
                                            const std::optional<TrackTagValues>& tags) = 0;
    virtual void setDuplicateTagSuggestions(const QUuid& jobID, const std::optional<TrackTagValues>& tags) = 0;

    // An import found to be a library track again, and dropped.
    virtual void noteDuplicateImport(const QString& originalTitle) = 0;
    // Playlists list `by` where they listed `trackID`, once.
    virtual void replaceInPlaylists(const QUuid& trackID, const QUuid& by) = 0;
    virtual void addToPlaylist(const std::vector<QUuid>& trackIDs, const QUuid& playlistID) = 0;
    // Shared playlists take in the tracks that match their references now.
    virtual void syncReferencePlaylists() = 0;
    // A received preparation for this audio.
    virtual std::optional<TrackPreparation> sharedPreparation(const AudioIdentity& identity) const = 0;

    std::optional<Job> job(const QUuid& id) const {
        const Job* found = find(id);
        return found ? std::optional<Job>(*found) : std::nullopt;
    }
};

}  // namespace marovelle
