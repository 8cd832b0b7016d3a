// User playlists, their track lists, folders and smart playlists.

#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "text/TextLookup.h"
#include "library/model/CommunityTrack.h"
#include "library/model/JobList.h"
#include "library/model/UnicodeText.h"
#include "library/playlists/PlaylistTree.h"
#include "library/playlists/SmartPlaylistSelection.h"
#include "library/store/LibraryPlaylists.h"

namespace marovelle {

namespace {

constexpr qsizetype nameLimit = 120;

QString prefixCharacters(const QString& text, qsizetype count) {
    return firstCharacters(text, count);
}

QString cleanedName(const QString& name) {
    return prefixCharacters(name.trimmed(), nameLimit);
}

template <class T>
std::optional<size_t> indexOf(const std::vector<T>& list, const QUuid& id) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return std::nullopt;
}

template <class T>
std::optional<T> entryOf(const std::vector<T>& list, const QUuid& id) {
    if (const auto index = indexOf(list, id))
        return list[*index];
    return std::nullopt;
}

QString firstFree(const QString& candidate, const QSet<QString>& taken) {
    if (!taken.contains(candidate))
        return candidate;
    for (qint64 n = 2;; ++n) {
        const QString name = candidate + u' ' + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
}

// Stored sort rule: library order keeps neither key nor direction.
std::pair<std::optional<QString>, std::optional<bool>> storedSort(std::optional<TrackSort::Value> sort, bool ascending) {
    if (!sort || *sort == TrackSort::manual || *sort == TrackSort::match)
        return {std::nullopt, std::nullopt};
    return {TrackSort::rawValue(*sort), ascending};
}

}  // namespace

LibraryPlaylists::LibraryPlaylists(const TrackList& tracks, const Hooks& hooks, std::function<void()> saveSoon,
                                   QObject* parent)
    : QObject(parent), m_tracks(tracks), m_hooks(hooks), m_saveSoon(std::move(saveSoon)) {}

// ---------------------------------------------------------------- writes

void LibraryPlaylists::setPlaylists(std::vector<UserPlaylist> playlists) {
    std::vector<UserPlaylist> previous = std::exchange(m_playlists, std::move(playlists));
    playlistsDidChange(previous);
}

// A stamped write runs this again with the unstamped list as the previous one, where nothing
// more is stamped: the revision goes up twice.
void LibraryPlaylists::playlistsDidChange(const std::vector<UserPlaylist>& previous) {
    if (!m_restoring) {
        if (auto stamped = UserPlaylist::stampModified(m_playlists, previous, Date::now()))
            setPlaylists(std::move(*stamped));
    }
    ++m_playlistsRevision;
    m_saveSoon();
    emit playlistsChanged();
    if (m_hooks.playlistsChanged)
        m_hooks.playlistsChanged(m_playlists);
}

void LibraryPlaylists::setFolders(std::vector<PlaylistFolder> folders) {
    m_folders = std::move(folders);
    ++m_playlistsRevision;
    m_saveSoon();
    emit foldersChanged();
}

void LibraryPlaylists::setSmartPlaylists(std::vector<SmartPlaylist> smartPlaylists) {
    m_smartPlaylists = std::move(smartPlaylists);
    ++m_playlistsRevision;
    ++m_smartRevision;
    m_saveSoon();
    emit smartPlaylistsChanged();
}

void LibraryPlaylists::restore(std::vector<PlaylistFolder> folders, std::vector<UserPlaylist> playlists,
                               std::vector<SmartPlaylist> smartPlaylists) {
    m_restoring = true;
    setFolders(std::move(folders));
    setPlaylists(std::move(playlists));
    setSmartPlaylists(std::move(smartPlaylists));
    m_restoring = false;
}

// ---------------------------------------------------------------- user playlists

std::optional<UserPlaylist> LibraryPlaylists::playlist(const QUuid& id) const {
    return entryOf(m_playlists, id);
}

QString LibraryPlaylists::uniqueName(const QString& candidate, PlaylistList list) const {
    QSet<QString> taken;
    if (list == PlaylistList::playlists) {
        for (const UserPlaylist& p : m_playlists)
            taken.insert(p.name);
    } else {
        for (const SmartPlaylist& s : m_smartPlaylists)
            taken.insert(s.name);
    }
    return firstFree(candidate, taken);
}

QUuid LibraryPlaylists::createPlaylist(const QString& name, const std::vector<QUuid>& trackIDs,
                                     const std::optional<QUuid>& folderID) {
    const QString trimmed = name.trimmed();
    std::vector<QUuid> ids;
    QSet<QUuid> seen;
    for (const QUuid& id : trackIDs) {
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.push_back(id);
        }
    }
    UserPlaylist playlist;
    playlist.name = trimmed.isEmpty() ? uniqueName(localizedText(QStringLiteral("Neue Playlist")), PlaylistList::playlists) : trimmed;
    playlist.trackIDs = ids;
    playlist.created = Date::now();
    playlist.folderID = existingFolderID(folderID);
    const QUuid id = playlist.id;
    std::vector<UserPlaylist> list = m_playlists;
    list.push_back(std::move(playlist));
    setPlaylists(std::move(list));
    if (m_hooks.recordPlaylistCreated)
        m_hooks.recordPlaylistCreated(25);
    if (!ids.empty() && m_hooks.recordTracksSorted)
        m_hooks.recordTracksSorted(3 * int(ids.size()), int(ids.size()));
    return id;
}

std::optional<QUuid> LibraryPlaylists::playlistFromImportGroup(const QString& sourcePlaylistID) {
    std::vector<QUuid> ids;
    std::optional<QString> title;
    bool first = true;
    for (const Job& j : m_tracks.jobs()) {
        if (j.playlistID != sourcePlaylistID || j.state.kind != Job::State::done)
            continue;
        if (first) {
            title = j.playlistTitle;
            first = false;
        }
        ids.push_back(j.id);
    }
    if (ids.empty())
        return std::nullopt;
    return createPlaylist(uniqueName(title.value_or(QStringLiteral("Playlist")), PlaylistList::playlists), ids);
}

void LibraryPlaylists::updatePlaylist(const QUuid& id, const QString& name, const PlaylistDesign& design) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    const auto index = indexOf(m_playlists, id);
    if (!index)
        return;
    std::vector<UserPlaylist> list = m_playlists;
    list[*index].name = prefixCharacters(trimmed, nameLimit);
    // The design's normalisation joins here once the playlist design offers it.
    list[*index].design = design;
    setPlaylists(std::move(list));
}

std::optional<QUuid> LibraryPlaylists::duplicatePlaylist(const QUuid& id) {
    const auto index = indexOf(m_playlists, id);
    if (!index)
        return std::nullopt;
    const UserPlaylist& source = m_playlists[*index];
    UserPlaylist copy;
    copy.name = uniqueName(prefixCharacters(localizedText(QStringLiteral("{0} Kopie"), {source.name}), 114),
                           PlaylistList::playlists);
    copy.created = Date::now();
    copy.trackIDs = source.trackIDs;
    copy.referenceTracks = source.referenceTracks;
    copy.design = source.design;
    copy.folderID = source.folderID;
    const QUuid copyID = copy.id;
    std::vector<UserPlaylist> list = m_playlists;
    list.insert(list.begin() + qsizetype(*index) + 1, std::move(copy));
    setPlaylists(std::move(list));
    return copyID;
}

std::vector<PlaylistRemoval::Entry> LibraryPlaylists::removePlaylists(const std::vector<QUuid>& ids) {
    const QSet<QUuid> set(ids.begin(), ids.end());
    std::vector<PlaylistRemoval::Entry> entries;
    std::vector<UserPlaylist> kept;
    for (size_t i = 0; i < m_playlists.size(); ++i) {
        if (set.contains(m_playlists[i].id))
            entries.push_back({m_playlists[i], int(i)});
        else
            kept.push_back(m_playlists[i]);
    }
    if (!entries.empty())
        setPlaylists(std::move(kept));
    return entries;
}

void LibraryPlaylists::restorePlaylists(const std::vector<PlaylistRemoval::Entry>& entries) {
    const auto& byID = m_tracks.byID();
    std::vector<UserPlaylist> list = m_playlists;
    std::vector<PlaylistRemoval::Entry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    for (PlaylistRemoval::Entry& entry : sorted) {
        if (indexOf(list, entry.playlist.id))
            continue;
        UserPlaylist p = std::move(entry.playlist);
        std::erase_if(p.trackIDs, [&](const QUuid& id) { return !byID.contains(id); });
        if (p.folderID && !folder(*p.folderID))
            p.folderID.reset();
        const size_t at = std::min(size_t(std::max(entry.index, 0)), list.size());
        list.insert(list.begin() + qsizetype(at), std::move(p));
    }
    if (list != m_playlists)
        setPlaylists(std::move(list));
}

// ---------------------------------------------------------------- track lists

int LibraryPlaylists::addTracks(const std::vector<QUuid>& trackIDs, const QUuid& playlistID,
                              const std::optional<QUuid>& before) {
    const auto index = indexOf(m_playlists, playlistID);
    if (!index)
        return 0;
    const auto& byID = m_tracks.byID();
    std::vector<QUuid> current = m_playlists[*index].trackIDs;
    QSet<QUuid> members(current.begin(), current.end());
    std::vector<QUuid> kept;
    for (const QUuid& id : trackIDs) {
        if (byID.contains(id) && !members.contains(id)) {
            members.insert(id);
            kept.push_back(id);
        }
    }
    if (kept.empty())
        return 0;
    auto at = before ? std::find(current.begin(), current.end(), *before) : current.end();
    current.insert(at, kept.begin(), kept.end());
    std::vector<UserPlaylist> list = m_playlists;
    list[*index].trackIDs = std::move(current);
    setPlaylists(std::move(list));
    const int n = int(kept.size());
    if (m_hooks.recordTracksSorted)
        m_hooks.recordTracksSorted(3 * n, n);
    return n;
}

void LibraryPlaylists::removeTracks(const std::vector<QUuid>& trackIDs, const QUuid& playlistID) {
    const auto index = indexOf(m_playlists, playlistID);
    if (!index)
        return;
    const QSet<QUuid> ids(trackIDs.begin(), trackIDs.end());
    QSet<QString> communityIDs;
    for (const Job& j : m_tracks.jobs()) {
        if (!ids.contains(j.id))
            continue;
        if (const auto community = CommunityTrack::fromJob(j))
            communityIDs.insert(community->id);
    }
    UserPlaylist p = m_playlists[*index];
    std::erase_if(p.trackIDs, [&](const QUuid& id) { return ids.contains(id); });
    // Otherwise the reference sync would bring the tracks back.
    if (!communityIDs.isEmpty() && p.referenceTracks)
        std::erase_if(*p.referenceTracks, [&](const SocialTrack& r) { return communityIDs.contains(r.id); });
    if (p == m_playlists[*index])
        return;
    std::vector<UserPlaylist> list = m_playlists;
    list[*index] = std::move(p);
    setPlaylists(std::move(list));
}

void LibraryPlaylists::moveTracks(const std::vector<QUuid>& trackIDs, const QUuid& playlistID,
                                const std::optional<QUuid>& before) {
    const auto index = indexOf(m_playlists, playlistID);
    if (!index)
        return;
    std::vector<QUuid> current = m_playlists[*index].trackIDs;
    const QSet<QUuid> members(current.begin(), current.end());
    std::vector<QUuid> block;
    QSet<QUuid> moving;
    for (const QUuid& id : trackIDs) {
        if (members.contains(id) && !moving.contains(id)) {
            moving.insert(id);
            block.push_back(id);
        }
    }
    if (block.empty() || (before && moving.contains(*before)))
        return;
    std::erase_if(current, [&](const QUuid& id) { return moving.contains(id); });
    auto at = before ? std::find(current.begin(), current.end(), *before) : current.end();
    current.insert(at, block.begin(), block.end());
    std::vector<UserPlaylist> list = m_playlists;
    list[*index].trackIDs = std::move(current);
    setPlaylists(std::move(list));
}

void LibraryPlaylists::applyTrackOrder(const std::vector<QUuid>& trackIDs, const QUuid& playlistID) {
    const auto index = indexOf(m_playlists, playlistID);
    if (!index)
        return;
    const std::vector<QUuid>& current = m_playlists[*index].trackIDs;
    const QSet<QUuid> members(current.begin(), current.end());
    std::vector<QUuid> ordered;
    QSet<QUuid> placed;
    for (const QUuid& id : trackIDs) {
        if (members.contains(id)) {
            ordered.push_back(id);
            placed.insert(id);
        }
    }
    for (const QUuid& id : current) {
        if (!placed.contains(id))
            ordered.push_back(id);
    }
    std::vector<UserPlaylist> list = m_playlists;
    list[*index].trackIDs = std::move(ordered);
    setPlaylists(std::move(list));
}

void LibraryPlaylists::restoreTrackOrder(const std::vector<QUuid>& trackIDs, const QUuid& playlistID) {
    const auto index = indexOf(m_playlists, playlistID);
    if (!index)
        return;
    const auto& byID = m_tracks.byID();
    std::vector<QUuid> restored;
    QSet<QUuid> placed;
    for (const QUuid& id : trackIDs) {
        if (byID.contains(id)) {
            restored.push_back(id);
            placed.insert(id);
        }
    }
    for (const QUuid& id : m_playlists[*index].trackIDs) {
        if (!placed.contains(id))
            restored.push_back(id);
    }
    if (restored == m_playlists[*index].trackIDs)
        return;
    std::vector<UserPlaylist> list = m_playlists;
    list[*index].trackIDs = std::move(restored);
    setPlaylists(std::move(list));
}

void LibraryPlaylists::removeEverywhere(const QSet<QUuid>& trackIDs) {
    std::vector<UserPlaylist> playlists = m_playlists;
    for (UserPlaylist& p : playlists)
        std::erase_if(p.trackIDs, [&](const QUuid& id) { return trackIDs.contains(id); });
    if (playlists != m_playlists)
        setPlaylists(std::move(playlists));
}

void LibraryPlaylists::replaceEverywhere(const QUuid& trackID, const QUuid& by) {
    std::vector<UserPlaylist> playlists = m_playlists;
    bool changed = false;
    for (UserPlaylist& p : playlists) {
        if (std::ranges::find(p.trackIDs, trackID) == p.trackIDs.end())
            continue;
        std::vector<QUuid> ids;
        QSet<QUuid> seen;
        for (const QUuid& t : p.trackIDs) {
            const QUuid mapped = t == trackID ? by : t;
            if (seen.contains(mapped))
                continue;
            seen.insert(mapped);
            ids.push_back(mapped);
        }
        p.trackIDs = std::move(ids);
        changed = true;
    }
    if (changed)
        setPlaylists(std::move(playlists));
}

// ---------------------------------------------------------------- folders

std::optional<PlaylistFolder> LibraryPlaylists::folder(const QUuid& id) const {
    return entryOf(m_folders, id);
}

std::optional<QUuid> LibraryPlaylists::existingFolderID(const std::optional<QUuid>& id) const {
    if (id && indexOf(m_folders, *id))
        return id;
    return std::nullopt;
}

QString LibraryPlaylists::uniqueFolderName(const std::optional<QUuid>& parentID, const QString& candidate) const {
    QSet<QString> taken;
    for (const PlaylistFolder& f : m_folders) {
        if (f.parentID == parentID)
            taken.insert(f.name);
    }
    return firstFree(candidate, taken);
}

QUuid LibraryPlaylists::createFolder(const QString& name, const std::optional<QUuid>& parentID) {
    const std::optional<QUuid> parent = existingFolderID(parentID);
    QString cleaned = cleanedName(name);
    if (cleaned.isEmpty())
        cleaned = uniqueFolderName(parent, localizedText(QStringLiteral("Neuer Ordner")));
    PlaylistFolder f{QUuid::createUuid(), cleaned, parent, Date::now()};
    std::vector<PlaylistFolder> list = m_folders;
    list.push_back(f);
    setFolders(std::move(list));
    return f.id;
}

void LibraryPlaylists::renameFolder(const QUuid& id, const QString& name) {
    const QString cleaned = cleanedName(name);
    const auto index = indexOf(m_folders, id);
    if (cleaned.isEmpty() || !index || m_folders[*index].name == cleaned)
        return;
    std::vector<PlaylistFolder> list = m_folders;
    list[*index].name = cleaned;
    setFolders(std::move(list));
}

bool LibraryPlaylists::movePlaylist(const QUuid& playlistID, const std::optional<QUuid>& target) {
    const auto index = indexOf(m_playlists, playlistID);
    if (!index || m_playlists[*index].folderID == target)
        return false;
    if (target && !indexOf(m_folders, *target))
        return false;
    std::vector<UserPlaylist> list = m_playlists;
    list[*index].folderID = target;
    setPlaylists(std::move(list));
    return true;
}

bool LibraryPlaylists::moveFolder(const QUuid& folderID, const std::optional<QUuid>& target) {
    const auto index = indexOf(m_folders, folderID);
    if (!index || m_folders[*index].parentID == target)
        return false;
    if (!PlaylistTree::canMove(folderID, target, m_folders))
        return false;
    std::vector<PlaylistFolder> list = m_folders;
    list[*index].parentID = target;
    setFolders(std::move(list));
    return true;
}

int LibraryPlaylists::moveItems(const std::vector<PlaylistDrag>& items, const std::optional<QUuid>& target) {
    int moved = 0;
    for (const PlaylistDrag& item : items)
        moved += (item.folder ? moveFolder(item.id, target) : movePlaylist(item.id, target)) ? 1 : 0;
    return moved;
}

std::optional<PlaylistFolderRemoval> LibraryPlaylists::deleteFolder(const QUuid& id) {
    const auto index = indexOf(m_folders, id);
    if (!index)
        return std::nullopt;
    PlaylistFolderRemoval removal;
    removal.folder = m_folders[*index];
    removal.index = int(*index);
    const std::optional<QUuid> up = removal.folder.parentID;

    std::vector<UserPlaylist> playlists = m_playlists;
    for (UserPlaylist& p : playlists) {
        if (p.folderID == id) {
            removal.playlists.push_back(p.id);
            p.folderID = up;
        }
    }
    std::vector<PlaylistFolder> folders = m_folders;
    for (PlaylistFolder& f : folders) {
        if (f.parentID == id) {
            removal.folders.push_back(f.id);
            f.parentID = up;
        }
    }
    folders.erase(folders.begin() + qsizetype(*index));
    if (!removal.playlists.empty())
        setPlaylists(std::move(playlists));
    setFolders(std::move(folders));
    return removal;
}

void LibraryPlaylists::restoreFolder(const PlaylistFolderRemoval& removal) {
    if (indexOf(m_folders, removal.folder.id))
        return;
    PlaylistFolder restored = removal.folder;
    if (restored.parentID && !indexOf(m_folders, *restored.parentID))
        restored.parentID.reset();
    std::vector<PlaylistFolder> folders = m_folders;
    const size_t at = std::min(size_t(std::max(removal.index, 0)), folders.size());
    folders.insert(folders.begin() + qsizetype(at), restored);
    // Only what still sits where the deletion put it goes back in.
    const QSet<QUuid> children(removal.folders.begin(), removal.folders.end());
    for (PlaylistFolder& f : folders) {
        if (children.contains(f.id) && f.parentID == restored.parentID)
            f.parentID = restored.id;
    }
    setFolders(std::move(folders));

    const QSet<QUuid> members(removal.playlists.begin(), removal.playlists.end());
    std::vector<UserPlaylist> playlists = m_playlists;
    bool changed = false;
    for (UserPlaylist& p : playlists) {
        if (members.contains(p.id) && p.folderID == restored.parentID) {
            p.folderID = restored.id;
            changed = true;
        }
    }
    if (changed)
        setPlaylists(std::move(playlists));
}

// ---------------------------------------------------------------- smart playlists

std::optional<SmartPlaylist> LibraryPlaylists::smartPlaylist(const QUuid& id) const {
    return entryOf(m_smartPlaylists, id);
}

const SmartPlaylistIndex::Members& LibraryPlaylists::smartMembership() {
    return m_smartIndex.membership(m_tracks.jobs(), m_tracks.revision(), m_smartPlaylists, m_smartRevision, Date::now());
}

std::vector<Job> LibraryPlaylists::smartPlaylistMembers(const SmartPlaylist& smart) {
    const auto& members = smartMembership();
    if (const auto it = members.constFind(smart.id); it != members.cend())
        return SmartPlaylistIndex::jobs(*it);
    return SmartPlaylistSelection::matchingJobs(smart, m_tracks.jobs(), Date::now());
}

int LibraryPlaylists::smartPlaylistCount(const QUuid& id) {
    const auto& members = smartMembership();
    const auto it = members.constFind(id);
    return it == members.cend() ? 0 : int(it->size());
}

void LibraryPlaylists::updateSmartPlaylist(const QUuid& id, const QString& name, const QString& query,
                                         std::optional<TrackSort::Value> sort, bool ascending) {
    const auto index = indexOf(m_smartPlaylists, id);
    if (!index)
        return;
    const SmartPlaylist& old = m_smartPlaylists[*index];
    SmartPlaylist updated = old;
    if (const QString n = cleanedName(name); !n.isEmpty())
        updated.name = n;
    if (const QString q = query.trimmed(); !q.isEmpty())
        updated.query = q;
    std::tie(updated.sort, updated.ascending) = storedSort(sort, ascending);
    if (updated == old)
        return;
    std::vector<SmartPlaylist> list = m_smartPlaylists;
    list[*index] = std::move(updated);
    setSmartPlaylists(std::move(list));
}

std::optional<QUuid> LibraryPlaylists::duplicateSmartPlaylist(const QUuid& id) {
    const auto index = indexOf(m_smartPlaylists, id);
    if (!index)
        return std::nullopt;
    const SmartPlaylist& source = m_smartPlaylists[*index];
    SmartPlaylist copy;
    copy.id = QUuid::createUuid();
    copy.name = uniqueName(localizedText(QStringLiteral("{0} Kopie"), {source.name}), PlaylistList::smartPlaylists);
    copy.query = source.query;
    copy.created = Date::now();
    std::tie(copy.sort, copy.ascending) =
        storedSort(SmartPlaylistSelection::sortColumn(source), source.ascending.value_or(true));
    if (copy.sort)
        copy.ascending = source.ascending;
    const QUuid copyID = copy.id;
    std::vector<SmartPlaylist> list = m_smartPlaylists;
    list.insert(list.begin() + qsizetype(*index) + 1, std::move(copy));
    setSmartPlaylists(std::move(list));
    return copyID;
}

std::optional<std::pair<SmartPlaylist, int>> LibraryPlaylists::removeSmartPlaylist(const QUuid& id) {
    const auto index = indexOf(m_smartPlaylists, id);
    if (!index)
        return std::nullopt;
    std::vector<SmartPlaylist> list = m_smartPlaylists;
    SmartPlaylist removed = list[*index];
    list.erase(list.begin() + qsizetype(*index));
    setSmartPlaylists(std::move(list));
    return std::pair{std::move(removed), int(*index)};
}

void LibraryPlaylists::restoreSmartPlaylist(const SmartPlaylist& smart, int index) {
    if (indexOf(m_smartPlaylists, smart.id))
        return;
    std::vector<SmartPlaylist> list = m_smartPlaylists;
    const size_t at = std::min(size_t(std::max(index, 0)), list.size());
    list.insert(list.begin() + qsizetype(at), smart);
    setSmartPlaylists(std::move(list));
}

}  // namespace marovelle
