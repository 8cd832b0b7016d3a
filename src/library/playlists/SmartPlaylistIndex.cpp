#include "library/playlists/SmartPlaylistIndex.h"
#include "library/playlists/SmartPlaylistSelection.h"

#include <QSet>

#include <cmath>

#include "library/model/Coding.h"
#include "library/playlists/TrackQuery.h"

namespace marovelle {

const SmartPlaylistIndex::Members& SmartPlaylistIndex::membership(const JobList& jobs, qint64 jobsRevision,
                                                                  const std::vector<SmartPlaylist>& smartPlaylists,
                                                                  qint64 smartRevision, Date now) {
    if (smartPlaylists.empty())
        return m_none;
    const Key key{jobsRevision, smartRevision, qint64(std::trunc(now.unixSeconds() / 3600))};
    if (m_key == key)
        return m_members;

    // Compare the finished tracks with the last ones in place; the equal lead is kept as it is.
    size_t same = 0;
    size_t count = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        if (!SmartPlaylist::isFinished(job))
            continue;
        if (same == count && same < m_finished.size() &&
            (m_finished[same] == jobs.element(i) || *m_finished[same] == job)) {
            // An equal copy gives way to the library's own element.
            m_finished[same] = jobs.element(i);
            ++same;
        }
        ++count;
    }
    const bool unchanged = same == count && count == m_finished.size();
    // A new track revision that left the finished tracks alone (an import moving on) only re-keys.
    if (unchanged && m_key && m_key->rules == key.rules && m_key->hour == key.hour) {
        m_key = key;
        return m_members;
    }

    if (!unchanged) {
        std::vector<Track> finished(m_finished.begin(), m_finished.begin() + qsizetype(same));
        finished.reserve(count);
        size_t seen = 0;
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!SmartPlaylist::isFinished(jobs[i]))
                continue;
            if (seen++ >= same)
                finished.push_back(jobs.element(i));
        }
        m_finished = std::move(finished);
    }

    // Only the first record of an id counts.
    std::vector<const SmartPlaylist*> distinct;
    QSet<QUuid> seen;
    for (const SmartPlaylist& playlist : smartPlaylists) {
        if (!seen.contains(playlist.id)) {
            seen.insert(playlist.id);
            distinct.push_back(&playlist);
        }
    }
    const auto evaluate = [this, now](const SmartPlaylist& playlist, bool onAllCores) {
        const TrackQuery query = TrackQuery::parse(playlist.query);
        std::vector<Track> matching;
        if (onAllCores) {
            for (const size_t i : query.matchingPositions(m_finished, now))
                matching.push_back(m_finished[i]);
        } else {
            for (const Track& track : m_finished) {
                if (query.matches(*track, now))
                    matching.push_back(track);
            }
        }
        return SmartPlaylistSelection::sorted(playlist, std::move(matching));
    };
    // Several smart playlists are evaluated side by side, one per core; a few each on all cores.
    std::vector<std::vector<Track>> lists(distinct.size());
    if (distinct.size() < 4) {
        for (size_t i = 0; i < distinct.size(); ++i)
            lists[i] = evaluate(*distinct[i], true);
    } else {
        coding::runChunks(qsizetype(distinct.size()), [&](qsizetype i) { lists[size_t(i)] = evaluate(*distinct[size_t(i)], false); });
    }
    Members members;
    members.reserve(qsizetype(distinct.size()));
    for (size_t i = 0; i < distinct.size(); ++i)
        members.emplace(distinct[i]->id, std::move(lists[i]));
    m_members = std::move(members);
    m_key = key;
    return m_members;
}

std::vector<Job> SmartPlaylistIndex::jobs(const std::vector<Track>& tracks) {
    std::vector<Job> out;
    out.reserve(tracks.size());
    for (const Track& t : tracks)
        out.push_back(*t);
    return out;
}

}  // namespace marovelle
