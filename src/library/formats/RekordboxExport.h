#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

#include "library/formats/RekordboxLibrary.h"
#include "library/model/DJMemory.h"
#include "library/model/Job.h"
#include "library/model/PlaylistFolder.h"
#include "library/model/SmartPlaylist.h"
#include "library/model/UserPlaylist.h"

namespace marovelle {

// The library as a rekordbox collection: every finished track with a file, the playlist
// tree, and the smart playlists in a folder of their own.
struct RekordboxExport {
    // What the export reads of the library; the store fills it from its state.
    struct Source {
        std::vector<Job> jobs;
        std::vector<PlaylistFolder> folders;
        std::vector<UserPlaylist> playlists;
        std::vector<SmartPlaylist> smartPlaylists;
        // The track's preparation for the active account.
        std::function<std::optional<DJMemory>(const QUuid& jobID)> preparation;
        // The member tracks of a smart playlist: the store's smart index entry when it has
        // one, else the playlist evaluated now.
        std::function<std::vector<Job>(const SmartPlaylist&)> smartMembers;
        // Seconds added to the positions of a file; mp3TimeShift unless a test says otherwise.
        std::function<double(const QString& path)> timeShift;
    };

    static QByteArray document(const Source& source, const QString& version);

    static std::vector<RekordboxLibrary::ExportTrack> tracks(const Source& source);
    // Track id → position in the export track list.
    static QHash<QUuid, int> indexMap(const std::vector<Job>& jobs);
    static std::vector<RekordboxLibrary::ExportNode> nodes(const Source& source, const QHash<QUuid, int>& index);
    static std::vector<RekordboxLibrary::ExportNode> folderNodes(const std::optional<QUuid>& parent,
                                                                 const Source& source, QSet<QUuid>& visited,
                                                                 const QHash<QUuid, int>& index);

    // The Camelot code of a key index 0…23 ("8B" for C major, "8A" for A minor).
    static std::optional<QString> camelot(qint64 key);

    static bool isExported(const Job& job);
};

}  // namespace marovelle
