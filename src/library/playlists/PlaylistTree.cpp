#include "library/playlists/PlaylistTree.h"

#include <QHash>
#include <QSet>

namespace marovelle {

namespace {

const PlaylistFolder* find(const std::vector<PlaylistFolder>& folders, const QUuid& id) {
    for (const PlaylistFolder& f : folders) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

}  // namespace

bool PlaylistTree::canMove(const QUuid& folderID, const std::optional<QUuid>& parentID,
                           const std::vector<PlaylistFolder>& folders) {
    if (!find(folders, folderID))
        return false;
    if (!parentID)
        return true;
    if (!find(folders, *parentID))
        return false;
    // Walk up from the proposed parent; the path stops at a cycle and after maxDepth folders.
    QSet<QUuid> visited;
    std::optional<QUuid> current = parentID;
    int steps = 0;
    while (current && steps < maxDepth) {
        const PlaylistFolder* f = find(folders, *current);
        if (!f || visited.contains(f->id))
            break;
        if (f->id == folderID)
            return false;
        visited.insert(f->id);
        ++steps;
        current = f->parentID;
    }
    return true;
}

std::pair<std::vector<PlaylistFolder>, std::vector<UserPlaylist>> PlaylistTree::repairFolders(
    std::vector<PlaylistFolder> folders, std::vector<UserPlaylist> playlists) {
    std::vector<PlaylistFolder> kept;
    kept.reserve(folders.size());
    QSet<QUuid> ids;
    for (PlaylistFolder& f : folders) {
        if (ids.contains(f.id))
            continue;
        ids.insert(f.id);
        kept.push_back(std::move(f));
    }
    QHash<QUuid, QUuid> parents;
    for (PlaylistFolder& f : kept) {
        if (f.parentID && (*f.parentID == f.id || !ids.contains(*f.parentID)))
            f.parentID.reset();
        if (f.parentID)
            parents.insert(f.id, *f.parentID);
    }
    for (PlaylistFolder& f : kept) {
        QSet<QUuid> met{f.id};
        QUuid current = f.id;
        int passed = 0;
        bool broken = false;
        while (parents.contains(current)) {
            const QUuid next = parents.value(current);
            if (met.contains(next) || passed >= maxDepth) {
                broken = true;
                break;
            }
            met.insert(next);
            ++passed;
            current = next;
        }
        if (broken) {
            f.parentID.reset();
            parents.remove(f.id);
        }
    }
    for (UserPlaylist& p : playlists) {
        if (p.folderID && !ids.contains(*p.folderID))
            p.folderID.reset();
    }
    return {std::move(kept), std::move(playlists)};
}

}  // namespace marovelle
