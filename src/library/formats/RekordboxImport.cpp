#include "library/formats/RekordboxImport.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "library/formats/RekordboxConversion.h"
#include "library/formats/RekordboxTimeShift.h"

namespace marovelle {

namespace {

// Text keys for "this name under this parent", where no parent is the top level. A UUID's
// text never holds a NUL, so the two parts cannot run into each other.
QString placeKey(const std::optional<QUuid>& parent, const QString& name) {
    return (parent ? parent->toString() : QString()) + QChar(0) + name;
}

// Finds or plans the library folder of each rekordbox folder, parents first. Every
// rekordbox folder is resolved once, so a deep or wide tree costs no more than its size.
class FolderResolver {
public:
    FolderResolver(const std::vector<RekordboxLibrary::Folder>& folders, const std::vector<PlaylistFolder>& existing,
                   std::vector<PlaylistFolder>& created, Date now)
        : folders(folders), created(created), now(now), resolved(folders.size()) {
        // The first of several equal folders is the one found, as a search in order would.
        for (const PlaylistFolder& f : existing) {
            const QString key = placeKey(f.parentID, f.name);
            if (!byPlace.contains(key))
                byPlace.insert(key, f.id);
        }
    }

    std::optional<QUuid> folder(qsizetype index) {
        // Up to the nearest folder already known, then down again creating what is missing.
        std::vector<qsizetype> chain;
        for (qsizetype at = index; at != RekordboxLibrary::topLevel && !resolved[size_t(at)];
             at = folders[size_t(at)].parent)
            chain.push_back(at);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const auto& folder = folders[size_t(*it)];
            const std::optional<QUuid> parent = parentID(folder.parent);
            const QString key = placeKey(parent, folder.name);
            auto found = byPlace.constFind(key);
            if (found == byPlace.constEnd()) {
                PlaylistFolder f{QUuid::createUuid(), folder.name, parent, now};
                found = byPlace.insert(key, f.id);
                created.push_back(std::move(f));
            }
            resolved[size_t(*it)] = *found;
        }
        return parentID(index);
    }

private:
    std::optional<QUuid> parentID(qsizetype index) const {
        if (index == RekordboxLibrary::topLevel)
            return std::nullopt;
        return resolved[size_t(index)];
    }

    const std::vector<RekordboxLibrary::Folder>& folders;
    std::vector<PlaylistFolder>& created;
    Date now;
    std::vector<std::optional<QUuid>> resolved;
    QHash<QString, QUuid> byPlace;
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

RekordboxImport RekordboxImport::make(const RekordboxImportPlan& plan, const RekordboxLibrary& collection,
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
        FolderResolver resolver(collection.folders, folders, changes.newFolders, now);
        QSet<QString> takenNames;
        for (const UserPlaylist& p : userPlaylists)
            takenNames.insert(placeKey(p.folderID, p.name));
        for (const auto& playlist : collection.playlists) {
            std::vector<QUuid> ids;
            for (const QString& trackID : playlist.trackIDs) {
                if (const auto id = jobByTrackID.constFind(trackID); id != jobByTrackID.constEnd())
                    ids.push_back(*id);
            }
            if (ids.empty())
                continue;
            const auto folder = resolver.folder(playlist.folder);
            QString name = playlist.name;
            if (takenNames.contains(placeKey(folder, name)))
                name += QLatin1String(" (rekordbox)");
            takenNames.insert(placeKey(folder, name));
            changes.newPlaylists.push_back({name, std::move(ids), folder});
        }
        changes.result.playlists = int(changes.newPlaylists.size());
        changes.result.folders = int(changes.newFolders.size());
    }
    return changes;
}

}  // namespace marovelle
