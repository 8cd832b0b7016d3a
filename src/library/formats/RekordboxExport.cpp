#include "library/formats/RekordboxExport.h"

#include "library/formats/RekordboxTimeShift.h"

namespace marovelle {

namespace {

QString genreOf(const Job& job) {
    if (job.tags)
        return job.tags->genre.trimmed();
    if (job.importedTags)
        return job.importedTags->genre.trimmed();
    return {};
}

std::vector<int> positions(const std::vector<QUuid>& ids, const QHash<QUuid, int>& index) {
    std::vector<int> result;
    result.reserve(ids.size());
    for (const QUuid& id : ids) {
        if (const auto found = index.constFind(id); found != index.constEnd())
            result.push_back(*found);
    }
    return result;
}

}  // namespace

bool RekordboxExport::isExported(const Job& job) {
    return job.state.kind == Job::State::done && job.outputPath.has_value();
}

std::optional<QString> RekordboxExport::camelot(qint64 key) {
    if (key < 0 || key > 23)
        return std::nullopt;
    const bool major = key < 12;
    const qint64 pitch = major ? key : (key - 9) % 12;
    const qint64 number = ((7 * pitch) % 12 + 7) % 12 + 1;
    return QString::number(number) + (major ? u'B' : u'A');
}

QHash<QUuid, int> RekordboxExport::indexMap(const std::vector<Job>& jobs) {
    QHash<QUuid, int> index;
    int position = 0;
    for (const Job& job : jobs) {
        if (isExported(job))
            index.insert(job.id, position++);
    }
    return index;
}

std::vector<RekordboxLibrary::ExportTrack> RekordboxExport::tracks(const Source& source) {
    std::vector<RekordboxLibrary::ExportTrack> result;
    for (const Job& job : source.jobs) {
        if (!isExported(job))
            continue;
        RekordboxLibrary::ExportTrack t;
        t.path = *job.outputPath;
        t.title = job.title;
        t.artist = job.displayArtist().value_or(QString());
        t.album = job.album.value_or(QString());
        t.genre = genreOf(job);
        if (job.analysis) {
            t.bpm = job.analysis->bpm;
            if (job.analysis->key)
                t.key = camelot(*job.analysis->key);
        }
        t.rating = job.rating;
        t.duration = job.duration;
        t.playCount = job.playCount;
        t.added = job.addedAt;
        if (source.preparation)
            t.memory = source.preparation(job.id);
        t.timeShift = source.timeShift ? source.timeShift(t.path) : mp3TimeShift(t.path);
        result.push_back(std::move(t));
    }
    return result;
}

std::vector<RekordboxLibrary::ExportNode> RekordboxExport::folderNodes(const std::optional<QUuid>& parent,
                                                                       const Source& source, QSet<QUuid>& visited,
                                                                       const QHash<QUuid, int>& index) {
    std::vector<RekordboxLibrary::ExportNode> result;
    for (const PlaylistFolder& folder : source.folders) {
        // A folder met twice means a cycle in the tree: it ends there.
        if (folder.parentID != parent || visited.contains(folder.id))
            continue;
        visited.insert(folder.id);
        result.push_back(RekordboxLibrary::ExportNode::makeFolder(folder.name,
                                                                  folderNodes(folder.id, source, visited, index)));
    }
    for (const UserPlaylist& playlist : source.playlists) {
        if (playlist.folderID == parent)
            result.push_back(RekordboxLibrary::ExportNode::makePlaylist(playlist.name, positions(playlist.trackIDs, index)));
    }
    return result;
}

std::vector<RekordboxLibrary::ExportNode> RekordboxExport::nodes(const Source& source, const QHash<QUuid, int>& index) {
    QSet<QUuid> visited;
    auto result = folderNodes(std::nullopt, source, visited, index);
    if (!source.smartPlaylists.empty()) {
        std::vector<RekordboxLibrary::ExportNode> smart;
        for (const SmartPlaylist& playlist : source.smartPlaylists) {
            std::vector<QUuid> ids;
            if (source.smartMembers) {
                for (const Job& job : source.smartMembers(playlist))
                    ids.push_back(job.id);
            }
            smart.push_back(RekordboxLibrary::ExportNode::makePlaylist(playlist.name, positions(ids, index)));
        }
        result.push_back(RekordboxLibrary::ExportNode::makeFolder(QStringLiteral("Smart Playlists"), std::move(smart)));
    }
    return result;
}

QByteArray RekordboxExport::document(const Source& source, const QString& version) {
    return RekordboxLibrary::write(tracks(source), nodes(source, indexMap(source.jobs)), version);
}

}  // namespace marovelle
