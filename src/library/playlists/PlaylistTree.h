#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

#include "library/model/PlaylistFolder.h"
#include "library/model/UserPlaylist.h"

namespace marovelle {

// The folder tree of the sidebar, kept flat: folders link to their parent, playlists to
// their folder. Every walk along the links is bounded, so damaged data cannot hang a view.
struct PlaylistTree {
    // Deeper chains than this are treated as broken.
    static constexpr int maxDepth = 32;

    // One row of the flattened tree.
    struct Entry {
        PlaylistFolder folder;
        int depth = 0;  // 0: top level
        QUuid id() const { return folder.id; }
        bool operator==(const Entry&) const = default;
    };

    std::vector<PlaylistFolder> folders;
    std::vector<UserPlaylist> playlists;

    // Direct children in list order; none: the top level.
    static std::vector<PlaylistFolder> subfolders(const std::optional<QUuid>& parentID,
                                                  const std::vector<PlaylistFolder>& folders);
    static std::vector<UserPlaylist> playlistsInFolder(const std::optional<QUuid>& folderID,
                                                       const std::vector<UserPlaylist>& playlists);
    static std::optional<PlaylistFolder> folderWithID(const QUuid& id, const std::vector<PlaylistFolder>& folders);
    // The first folder of each id wins.
    static QHash<QUuid, PlaylistFolder> foldersByID(const std::vector<PlaylistFolder>& folders);
    // From the top level down to the folder itself; empty for none or an unknown id.
    static std::vector<PlaylistFolder> path(const std::optional<QUuid>& folderID,
                                            const std::vector<PlaylistFolder>& folders);
    // The names of `path`, joined by " / ".
    static QString folderPath(const std::optional<QUuid>& folderID, const std::vector<PlaylistFolder>& folders);
    // Whether the folder is the node or one of its ancestors.
    static bool pathContains(const QUuid& folderID, const std::optional<QUuid>& node,
                             const std::vector<PlaylistFolder>& folders);

    // Always allowed to the top level; never into a missing folder, into itself or into
    // its own subtree.
    static bool canMove(const QUuid& folderID, const std::optional<QUuid>& parentID,
                        const std::vector<PlaylistFolder>& folders);

    // Appends the subtree below `parentID` depth first, parents before their children.
    static void appendEntries(const std::optional<QUuid>& parentID, int depth, const PlaylistTree& tree,
                              QSet<QUuid>& listed, std::vector<Entry>& entries);
    // The whole tree as sidebar rows; unreachable folders are left out.
    std::vector<Entry> entries() const;

    // Makes a stored tree consistent: repeated folder ids, links to missing or own ids,
    // cycles and chains deeper than `maxDepth` are cut; playlists in missing folders go to
    // the top level.
    static std::pair<std::vector<PlaylistFolder>, std::vector<UserPlaylist>> repairFolders(
        std::vector<PlaylistFolder> folders, std::vector<UserPlaylist> playlists);
};

}  // namespace marovelle
