// The library as a rekordbox collection, and a rekordbox collection taken over into the
// library. The formats code works over values; this is where the store supplies them and
// carries the changes out through its own write paths.

#include "library/formats/RekordboxExport.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

RekordboxExport::Source LibraryManager::rekordboxSource(bool withTracks) {
    RekordboxExport::Source source;
    if (withTracks)
        source.jobs = jobs().toVector();
    source.folders = folders();
    source.playlists = playlists();
    source.smartPlaylists = smartPlaylists();
    source.preparation = [this](const QUuid& id) { return djMemory(id); };
    // The smart index's entry when it has one (even an empty one), else evaluated now.
    source.smartMembers = [this](const SmartPlaylist& smart) { return smartPlaylistMembers(smart); };
    return source;
}

QByteArray LibraryManager::rekordboxExport(const QString& version) {
    return RekordboxExport::document(rekordboxSource(true), version);
}

std::vector<RekordboxLibrary::ExportNode> LibraryManager::rekordboxNodes(const QHash<QUuid, int>& index) {
    return RekordboxExport::nodes(rekordboxSource(false), index);
}

std::vector<RekordboxLibrary::ExportNode> LibraryManager::rekordboxFolderNodes(const std::optional<QUuid>& parent,
                                                                               QSet<QUuid>& visited,
                                                                               const QHash<QUuid, int>& index) {
    return RekordboxExport::folderNodes(parent, rekordboxSource(false), visited, index);
}

RekordboxResult LibraryManager::importRekordbox(const RekordboxLibrary& collection, const RekordboxOptions& options) {
    RekordboxImportPlan plan = RekordboxImportPlan::make(collection.tracks, jobs().toVector());
    const int missing = int(plan.missing.size());
    int imported = 0;
    if (const QStringList files = RekordboxImport::filesToQueue(plan, options); !files.isEmpty()) {
        imported = importFiles(std::vector<QString>(files.begin(), files.end()), false);
        // The new tracks were entered under the path they came from: match them too, so that
        // they get their marks, stars and playlist places in this same run.
        plan = RekordboxImportPlan::make(collection.tracks, jobs().toVector());
    }

    const Date now = Date::now();
    auto changes = RekordboxImport::make(plan, collection, options, jobs().toVector(),
                                         [this](const QUuid& id) { return djMemory(id); }, folders(), playlists(), now);
    QHash<QUuid, const Job*> updated;
    for (const Job& job : changes.updatedJobs)
        updated.insert(job.id, &job);
    const QList<QUuid> ids = updated.keys();
    changes.result.updated = updateJobs(QSet<QUuid>(ids.begin(), ids.end()), [&](Job& job) {
        if (const Job* changed = updated.value(job.id))
            job = *changed;
    });
    if (!changes.newFolders.empty()) {
        // Added as planned: the new playlists refer to their ids.
        std::vector<PlaylistFolder> all = folders();
        all.insert(all.end(), changes.newFolders.begin(), changes.newFolders.end());
        setFolders(std::move(all));
    }
    for (const auto& playlist : changes.newPlaylists)
        createPlaylist(playlist.name, playlist.trackIDs, playlist.folderID);

    RekordboxResult result = changes.result;
    result.imported = imported;
    result.missing = missing;
    return result;
}

}  // namespace marovelle
