#pragma once

#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

#include "library/model/UserPlaylist.h"
#include "library/playlists/PlaylistFolder.h"

namespace marovelle {

// The folder tree of the sidebar, kept flat: folders link to their parent, playlists to
// their folder.
struct PlaylistTree {
    // Deeper chains than this are treated as broken.
    static constexpr int maxDepth = 32;

    // Always allowed to the top level; never into a missing folder, into itself or into
    // its own subtree.
    static bool canMove(const QUuid& folderID, const std::optional<QUuid>& parentID,
                        const std::vector<PlaylistFolder>& folders);

    // Makes a stored tree consistent: repeated folder ids, links to missing or own ids,
    // cycles and chains deeper than `maxDepth` are cut; playlists in missing folders go to
    // the top level.
    static std::pair<std::vector<PlaylistFolder>, std::vector<UserPlaylist>> repairFolders(
        std::vector<PlaylistFolder> folders, std::vector<UserPlaylist> playlists);
};

}  // namespace marovelle
