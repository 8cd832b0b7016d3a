#include "library/formats/RekordboxImport.h"

#include <QHash>

#include <algorithm>

#include "library/formats/RekordboxConversion.h"
#include "library/formats/RekordboxTimeShift.h"

namespace marovelle {

namespace {

// Finds or plans the folders of a playlist path, parents first.
class FolderResolver {
public:
    FolderResolver(const std::vector<PlaylistFolder>& existing, std::vector<PlaylistFolder>& created, Date now)
        : existing(existing), created(created), now(now) {}

    std::optional<QUuid> folder(const QStringList& path) {
        if (path.isEmpty())
            return std::nullopt;
        const QString cacheKey = path.join(QChar(0));
        if (const auto cached = cache.constFind(cacheKey); cached != cache.constEnd())
            return *cached;
        const std::optional<QUuid> parent = folder(path.first(path.size() - 1));
        const QString& name = path.last();
        const auto matches = [&](const PlaylistFolder& f) { return f.parentID == parent && f.name == name; };
        QUuid id;
        if (const auto it = std::find_if(existing.begin(), existing.end(), matches); it != existing.end()) {
            id = it->id;
        } else if (const auto it2 = std::find_if(created.begin(), created.end(), matches); it2 != created.end()) {
            id = it2->id;
        } else {
            PlaylistFolder f{QUuid::createUuid(), name, parent, now};
            id = f.id;
            created.push_back(std::move(f));
        }
        cache.insert(cacheKey, id);
        return id;
    }

private:
    const std::vector<PlaylistFolder>& existing;
    std::vector<PlaylistFolder>& created;
    Date now;
    QHash<QString, QUuid> cache;
};

}  // namespace

QStringList RekordboxImport::filesToQueue(const RekordboxImportPlan& plan, const RekordboxOptions& options) {
    QStringList files;
    if (!options.files)
        return files;
    for (const auto& track : plan.toImport) {
        if (track.location)
            files << *track.location;
    }
    return files;
}

void RekordboxImport::apply(Job& job, const RekordboxLibrary::Track& track, const std::optional<DJMemory>& current,
                            const RekordboxOptions& options, Date now) {
    if (options.marks) {
        const double shift = track.location ? mp3TimeShift(*track.location) : 0;
        if (const auto imported = track.djMemory(shift))
            job.dj = mergingImport(current.value_or(DJMemory()), *imported);
    }
    if (options.ratings && !job.rating && track.stars >= 1) {
        job.rating = std::min(track.stars + 1, 6);
        job.ratedAt = now;
    }
}

RekordboxImport RekordboxImport::make(const RekordboxImportPlan& plan,
                                      const std::vector<RekordboxLibrary::Playlist>& playlists,
                                      const RekordboxOptions& options, const std::vector<Job>& jobs,
                                      const Preparation& preparation, const std::vector<PlaylistFolder>& folders,
                                      const std::vector<UserPlaylist>& userPlaylists, Date now) {
    RekordboxImport changes;
    QHash<QString, QUuid> jobByTrackID;
    QHash<QUuid, const RekordboxLibrary::Track*> trackByJob;
    for (const auto& match : plan.matched) {
        jobByTrackID.insert(match.track.id, match.jobID);
        trackByJob.insert(match.jobID, &match.track);
    }

    for (const Job& job : jobs) {
        const auto found = trackByJob.constFind(job.id);
        if (found == trackByJob.constEnd())
            continue;
        Job changed = job;
        apply(changed, **found, preparation ? preparation(job.id) : std::nullopt, options, now);
        if (!(changed == job))
            changes.updatedJobs.push_back(std::move(changed));
    }
    changes.result.updated = int(changes.updatedJobs.size());

    if (options.playlists) {
        FolderResolver resolver(folders, changes.newFolders, now);
        const auto nameTaken = [&](const QString& name, const std::optional<QUuid>& folder) {
            return std::any_of(userPlaylists.begin(), userPlaylists.end(),
                               [&](const UserPlaylist& p) { return p.name == name && p.folderID == folder; }) ||
                   std::any_of(changes.newPlaylists.begin(), changes.newPlaylists.end(),
                               [&](const NewPlaylist& p) { return p.name == name && p.folderID == folder; });
        };
        for (const auto& playlist : playlists) {
            std::vector<QUuid> ids;
            for (const QString& trackID : playlist.trackIDs) {
                if (const auto id = jobByTrackID.constFind(trackID); id != jobByTrackID.constEnd())
                    ids.push_back(*id);
            }
            if (ids.empty() || playlist.path.isEmpty())
                continue;
            const auto folder = resolver.folder(playlist.path.first(playlist.path.size() - 1));
            QString name = playlist.path.last();
            if (nameTaken(name, folder))
                name += QLatin1String(" (rekordbox)");
            changes.newPlaylists.push_back({name, std::move(ids), folder});
        }
        changes.result.playlists = int(changes.newPlaylists.size());
        changes.result.folders = int(changes.newFolders.size());
    }
    return changes;
}

}  // namespace marovelle
