#pragma once

#include <vector>

#include "library/model/UserPlaylist.h"

namespace marovelle {

// Undo record of removed user playlists: each whole playlist with its index in the
// store's list before anything was removed.
struct PlaylistRemoval {
    struct Entry {
        UserPlaylist playlist;
        int index = 0;
        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries;
    bool operator==(const PlaylistRemoval&) const = default;
};

}  // namespace marovelle
