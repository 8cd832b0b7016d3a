#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "library/model/UserPlaylist.h"
#include "library/model/PlaylistDesign.h"
#include "library/playlists/PlaylistDrag.h"
#include "library/model/PlaylistFolder.h"
#include "library/playlists/PlaylistFolderRemoval.h"
#include "library/playlists/PlaylistRemoval.h"
#include "library/model/SmartPlaylist.h"
#include "library/playlists/SmartPlaylistIndex.h"
#include "library/playlists/TrackSort.h"
#include "library/store/TrackList.h"

namespace marovelle {

// The user playlists, their folders and the smart playlists of the library, with their
// revisions and the smart playlists' membership cache. Every write of a list goes through
// its one setter, which raises the revisions, asks for a save and tells the views. Main
// thread only.
class LibraryPlaylists : public QObject {
    Q_OBJECT
public:
    // What the lists tell the layers above, set when the application is wired; each may stay empty.
    struct Hooks {
        // Progress store: a created playlist, and tracks sorted into playlists.
        std::function<void(int points)> recordPlaylistCreated;
        std::function<void(int points, int tracks)> recordTracksSorted;
        // Library feed: the playlists after each write.
        std::function<void(const std::vector<UserPlaylist>&)> playlistsChanged;
    };

    enum class PlaylistList { playlists, smartPlaylists };

    // `tracks` is read for lookups; `saveSoon` runs after each write. `hooks` must outlive the lists.
    LibraryPlaylists(const TrackList& tracks, const Hooks& hooks, std::function<void()> saveSoon,
                     QObject* parent = nullptr);

    const std::vector<UserPlaylist>& playlists() const { return m_playlists; }
    const std::vector<PlaylistFolder>& folders() const { return m_folders; }
    const std::vector<SmartPlaylist>& smartPlaylists() const { return m_smartPlaylists; }
    qint64 playlistsRevision() const { return m_playlistsRevision; }
    qint64 smartRevision() const { return m_smartRevision; }

    // The one write of each list. A write of the playlists stamps the changed ones as modified.
    void setPlaylists(std::vector<UserPlaylist> playlists);
    void setFolders(std::vector<PlaylistFolder> folders);
    void setSmartPlaylists(std::vector<SmartPlaylist> smartPlaylists);
    // The lists of a loaded library, taken as they are (nothing stamped, no save).
    void restore(std::vector<PlaylistFolder> folders, std::vector<UserPlaylist> playlists,
                 std::vector<SmartPlaylist> smartPlaylists);

    // --- user playlists
    std::optional<UserPlaylist> playlist(const QUuid& id) const;
    QString uniqueName(const QString& candidate, PlaylistList list) const;
    QUuid createPlaylist(const QString& name, const std::vector<QUuid>& trackIDs,
                         const std::optional<QUuid>& folderID = {});
    std::optional<QUuid> playlistFromImportGroup(const QString& sourcePlaylistID);
    void updatePlaylist(const QUuid& id, const QString& name, const PlaylistDesign& design);
    std::optional<QUuid> duplicatePlaylist(const QUuid& id);
    std::vector<PlaylistRemoval::Entry> removePlaylists(const std::vector<QUuid>& ids);
    void restorePlaylists(const std::vector<PlaylistRemoval::Entry>& entries);

    // --- playlist track lists; `before` is the track in front of which tracks go
    int addTracks(const std::vector<QUuid>& trackIDs, const QUuid& playlistID, const std::optional<QUuid>& before = {});
    void removeTracks(const std::vector<QUuid>& trackIDs, const QUuid& playlistID);
    void moveTracks(const std::vector<QUuid>& trackIDs, const QUuid& playlistID, const std::optional<QUuid>& before = {});
    void applyTrackOrder(const std::vector<QUuid>& trackIDs, const QUuid& playlistID);
    void restoreTrackOrder(const std::vector<QUuid>& trackIDs, const QUuid& playlistID);
    // Takes the tracks out of every playlist (one write when any held one).
    void removeEverywhere(const QSet<QUuid>& trackIDs);
    // A track replaced by another: every playlist lists the other in its place, once.
    void replaceEverywhere(const QUuid& trackID, const QUuid& by);

    // --- folders; a target of none is the top level
    std::optional<PlaylistFolder> folder(const QUuid& id) const;
    std::optional<QUuid> existingFolderID(const std::optional<QUuid>& id) const;
    QString uniqueFolderName(const std::optional<QUuid>& parentID, const QString& candidate) const;
    QUuid createFolder(const QString& name, const std::optional<QUuid>& parentID = {});
    void renameFolder(const QUuid& id, const QString& name);
    bool movePlaylist(const QUuid& playlistID, const std::optional<QUuid>& target);
    bool moveFolder(const QUuid& folderID, const std::optional<QUuid>& target);
    int moveItems(const std::vector<PlaylistDrag>& items, const std::optional<QUuid>& target);
    std::optional<PlaylistFolderRemoval> deleteFolder(const QUuid& id);
    void restoreFolder(const PlaylistFolderRemoval& removal);

    // --- smart playlists
    std::optional<SmartPlaylist> smartPlaylist(const QUuid& id) const;
    const SmartPlaylistIndex::Members& smartMembership();
    std::vector<Job> smartPlaylistMembers(const SmartPlaylist& smart);
    int smartPlaylistCount(const QUuid& id);
    void updateSmartPlaylist(const QUuid& id, const QString& name, const QString& query,
                             std::optional<TrackSort::Value> sort, bool ascending);
    std::optional<QUuid> duplicateSmartPlaylist(const QUuid& id);
    std::optional<std::pair<SmartPlaylist, int>> removeSmartPlaylist(const QUuid& id);
    void restoreSmartPlaylist(const SmartPlaylist& smart, int index);
    const SmartPlaylistIndex& smartIndex() const { return m_smartIndex; }

signals:
    void playlistsChanged();
    void foldersChanged();
    void smartPlaylistsChanged();

private:
    void playlistsDidChange(const std::vector<UserPlaylist>& previous);

    const TrackList& m_tracks;
    const Hooks& m_hooks;
    std::function<void()> m_saveSoon;
    std::vector<UserPlaylist> m_playlists;
    std::vector<PlaylistFolder> m_folders;
    std::vector<SmartPlaylist> m_smartPlaylists;
    qint64 m_playlistsRevision = 0;
    qint64 m_smartRevision = 0;
    bool m_restoring = false;
    SmartPlaylistIndex m_smartIndex;
};

}  // namespace marovelle
