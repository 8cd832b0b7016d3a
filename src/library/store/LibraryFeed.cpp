#include "library/store/LibraryFeed.h"

#include <QHash>

#include "library/store/LibraryManager.h"

namespace marovelle {

LibraryFeed::LibraryFeed(QObject* parent) : QObject(parent) {}

void LibraryFeed::attach(LibraryManager& store) {
    LibraryManager::Hooks& hooks = store.hooks();
    hooks.playableChanged = [this](const JobList& playable) { publishPlayable(playable); };
    hooks.playlistsChanged = [this](const std::vector<UserPlaylist>& playlists) { setPlaylists(playlists); };
    hooks.queueStatusChanged = [this, &store] { publishQueue(queueStatus(store)); };

    publishPlayable(store.jobs().filtered([](const Job& job) { return job.isPlayable(); }));
    setPlaylists(store.playlists());
    publishQueue(queueStatus(store));
}

LibraryFeed::QueueStatus LibraryFeed::queueStatus(const LibraryManager& store) {
    const auto& counts = store.counts();
    return {counts.active, counts.queued, counts.failed, counts.cancelled, store.queuePaused()};
}

void LibraryFeed::publishPlayable(const JobList& playable) {
    if (playable == m_playable)
        return;
    m_playable = playable;
    emit playableChanged();
    m_artists = LibraryArtist::group(m_playable, false);
    emit artistsChanged();
}

void LibraryFeed::publishQueue(const QueueStatus& status) {
    if (status == m_queue)
        return;
    m_queue = status;
    emit queueChanged();
}

void LibraryFeed::setPlaylists(const std::vector<UserPlaylist>& playlists) {
    if (playlists == m_playlists)
        return;
    m_playlists = playlists;
    emit playlistsChanged();
}

std::vector<Job> LibraryFeed::tracks(const UserPlaylist& playlist) const {
    std::vector<Job> out;
    if (playlist.trackIDs.empty())
        return out;
    QHash<QUuid, const Job*> byID;
    byID.reserve(qsizetype(m_playable.size()));
    for (const Job& job : m_playable) {
        if (!byID.contains(job.id))
            byID.insert(job.id, &job);
    }
    for (const QUuid& id : playlist.trackIDs) {
        if (const auto it = byID.constFind(id); it != byID.cend())
            out.push_back(**it);
    }
    return out;
}

std::optional<UserPlaylist> LibraryFeed::playlist(const QUuid& id) const {
    for (const UserPlaylist& p : m_playlists) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

}  // namespace marovelle
