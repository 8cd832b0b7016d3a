#pragma once

#include <QHashFunctions>
#include <QUuid>

namespace marovelle {

// The sidebar row a drag would drop on. Only `playlist` and `folder` carry an id.
struct SidebarDropTarget {
    enum Case { playlist, folder, newPlaylist, playlistsRoot };

    Case kind = newPlaylist;
    QUuid id;

    static SidebarDropTarget toPlaylist(const QUuid& id) { return {playlist, id}; }
    static SidebarDropTarget toFolder(const QUuid& id) { return {folder, id}; }

    bool operator==(const SidebarDropTarget&) const = default;
};

inline size_t qHash(const SidebarDropTarget& t, size_t seed = 0) noexcept { return qHashMulti(seed, int(t.kind), t.id); }

}  // namespace marovelle
