#include "library/playlists/PlaylistTree.h"

#include <QStringList>

namespace marovelle {

std::vector<PlaylistFolder> PlaylistTree::subfolders(const std::optional<QUuid>& parentID,
                                                     const std::vector<PlaylistFolder>& folders) {
    std::vector<PlaylistFolder> out;
    for (const PlaylistFolder& f : folders) {
        if (f.parentID == parentID)
            out.push_back(f);
    }
    return out;
}

std::vector<UserPlaylist> PlaylistTree::playlistsInFolder(const std::optional<QUuid>& folderID,
                                                          const std::vector<UserPlaylist>& playlists) {
    std::vector<UserPlaylist> out;
    for (const UserPlaylist& p : playlists) {
        if (p.folderID == folderID)
            out.push_back(p);
    }
    return out;
}

std::optional<PlaylistFolder> PlaylistTree::folderWithID(const QUuid& id, const std::vector<PlaylistFolder>& folders) {
    for (const PlaylistFolder& f : folders) {
        if (f.id == id)
            return f;
    }
    return std::nullopt;
}

QHash<QUuid, PlaylistFolder> PlaylistTree::foldersByID(const std::vector<PlaylistFolder>& folders) {
    QHash<QUuid, PlaylistFolder> out;
    for (const PlaylistFolder& f : folders) {
        if (!out.contains(f.id))
            out.insert(f.id, f);
    }
    return out;
}

std::vector<PlaylistFolder> PlaylistTree::path(const std::optional<QUuid>& folderID,
                                               const std::vector<PlaylistFolder>& folders) {
    const QHash<QUuid, PlaylistFolder> byID = foldersByID(folders);
    QSet<QUuid> visited;
    std::vector<PlaylistFolder> reversed;
    std::optional<QUuid> current = folderID;
    while (current) {
        const auto it = byID.constFind(*current);
        if (it == byID.cend() || visited.contains(it->id) || reversed.size() >= size_t(maxDepth))
            break;
        visited.insert(it->id);
        reversed.push_back(*it);
        current = it->parentID;
    }
    return {reversed.rbegin(), reversed.rend()};
}

QString PlaylistTree::folderPath(const std::optional<QUuid>& folderID, const std::vector<PlaylistFolder>& folders) {
    QStringList names;
    for (const PlaylistFolder& f : path(folderID, folders))
        names.append(f.name);
    return names.join(QStringLiteral(" / "));
}

bool PlaylistTree::pathContains(const QUuid& folderID, const std::optional<QUuid>& node,
                                const std::vector<PlaylistFolder>& folders) {
    if (!node)
        return false;
    for (const PlaylistFolder& f : path(node, folders)) {
        if (f.id == folderID)
            return true;
    }
    return false;
}

bool PlaylistTree::canMove(const QUuid& folderID, const std::optional<QUuid>& parentID,
                           const std::vector<PlaylistFolder>& folders) {
    if (!folderWithID(folderID, folders))
        return false;
    if (!parentID)
        return true;
    if (!folderWithID(*parentID, folders))
        return false;
    return !pathContains(folderID, parentID, folders);
}

void PlaylistTree::appendEntries(const std::optional<QUuid>& parentID, int depth, const PlaylistTree& tree,
                                 QSet<QUuid>& listed, std::vector<Entry>& entries) {
    if (depth >= maxDepth)
        return;
    for (const PlaylistFolder& child : subfolders(parentID, tree.folders)) {
        if (listed.contains(child.id))
            continue;
        listed.insert(child.id);
        entries.push_back({child, depth});
        appendEntries(child.id, depth + 1, tree, listed, entries);
    }
}

std::vector<PlaylistTree::Entry> PlaylistTree::entries() const {
    QSet<QUuid> listed;
    std::vector<Entry> out;
    appendEntries(std::nullopt, 0, *this, listed, out);
    return out;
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
