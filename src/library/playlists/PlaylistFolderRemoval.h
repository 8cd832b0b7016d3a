#pragma once

#include <QUuid>

#include <vector>

#include "library/model/PlaylistFolder.h"

namespace marovelle {

// Undo record of a deleted folder: the folder as it was, its index in the folder list
// and what sat directly in it.
struct PlaylistFolderRemoval {
    PlaylistFolder folder;
    int index = 0;
    std::vector<QUuid> playlists;
    std::vector<QUuid> folders;
    bool operator==(const PlaylistFolderRemoval&) const = default;
};

}  // namespace marovelle
