#pragma once

#include <QObject>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/maintenance/LibraryArtist.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"
#include "library/model/UserPlaylist.h"

namespace marovelle {

class LibraryManager;

// What views see of the library: the playable tracks, their artists, the playlists and the
// import queue figures. A value is published only when it differs from the one held, so a
// running import's progress never reaches the views. No timer: every update arrives from
// the store's change handling and is published or dropped at once. Main thread only.
class LibraryFeed : public QObject {
    Q_OBJECT

public:
    struct QueueStatus {
        int active = 0;
        int queued = 0;
        int failed = 0;
        int cancelled = 0;
        bool paused = false;
        bool operator==(const QueueStatus&) const = default;
    };

    explicit LibraryFeed(QObject* parent = nullptr);

    // Fills the store's feed hooks and takes over the store's current state. The feed must
    // outlive the store's use of the hooks.
    void attach(LibraryManager& store);

    const JobList& playable() const { return m_playable; }
    // Grouped when first asked for after a change, not with every change.
    const std::vector<LibraryArtist>& artists() const;
    const std::vector<UserPlaylist>& playlists() const { return m_playlists; }
    const QueueStatus& queue() const { return m_queue; }

    void publishPlayable(const JobList& playable);
    void publishQueue(const QueueStatus& status);
    void setPlaylists(const std::vector<UserPlaylist>& playlists);

    // The playable tracks of a playlist in its order; ids without a playable track are skipped.
    std::vector<Job> tracks(const UserPlaylist& playlist) const;
    std::optional<UserPlaylist> playlist(const QUuid& id) const;

    static QueueStatus queueStatus(const LibraryManager& store);

signals:
    void playableChanged();
    void artistsChanged();
    void playlistsChanged();
    void queueChanged();

private:
    bool updateArtistsInPlace(const JobList& before);

    JobList m_playable;
    // Where each playable track sits among the artists.
    mutable std::vector<LibraryArtist::Slot> m_artistSlots;
    mutable std::vector<LibraryArtist> m_artists;
    mutable bool m_artistsStale = false;
    std::vector<UserPlaylist> m_playlists;
    QueueStatus m_queue;
};

}  // namespace marovelle
