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
    const JobList before = std::exchange(m_playable, playable);
    emit playableChanged();
    // Grouping a large library costs more than the rest of a change: it waits for a reader.
    if (m_artistsStale || !updateArtistsInPlace(before))
        m_artistsStale = true;
    emit artistsChanged();
}

const std::vector<LibraryArtist>& LibraryFeed::artists() const {
    if (m_artistsStale) {
        m_artists = LibraryArtist::group(m_playable, false, &m_artistSlots);
        m_artistsStale = false;
    }
    return m_artists;
}

// A few tracks that changed but kept their place and artist keep the groups as they are:
// only their copies there are renewed. Grouping the whole library again costs far more.
bool LibraryFeed::updateArtistsInPlace(const JobList& before) {
    constexpr size_t limit = 64;
    if (before.size() != m_playable.size() || m_artistSlots.size() != m_playable.size())
        return false;
    std::vector<size_t> changed;
    for (size_t i = 0; i < m_playable.size(); ++i) {
        if (before.element(i) == m_playable.element(i))
            continue;
        const Job& was = before[i];
        const Job& is = m_playable[i];
        if (changed.size() == limit || was.id != is.id ||
            LibraryArtist::groupedArtist(was) != LibraryArtist::groupedArtist(is))
            return false;
        changed.push_back(i);
    }
    for (const size_t i : changed) {
        const LibraryArtist::Slot slot = m_artistSlots[i];
        m_artists[slot.group].jobs[slot.index] = m_playable[i];
    }
    return true;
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
