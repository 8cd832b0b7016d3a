#pragma once

#include <QHash>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

#include "library/model/Date.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"
#include "library/model/SmartPlaylist.h"

namespace marovelle {

// The members of every smart playlist, kept until the tracks, the rules or the clock hour
// change. One per library store, used on the main thread only.
//
// Members share the library's own elements: fifty smart playlists over a large library
// would otherwise hold a full copy of a track per membership.
class SmartPlaylistIndex {
public:
    struct Key {
        qint64 jobs = 0;   // the store's jobsRevision
        qint64 rules = 0;  // the store's smartRevision
        qint64 hour = 0;   // whole hours since 1970 of the evaluation date
        bool operator==(const Key&) const = default;
    };
    using Track = std::shared_ptr<const Job>;
    using Members = QHash<QUuid, std::vector<Track>>;

    // The members by smart-playlist id; a later record with an id already seen is ignored.
    // The reference stays valid until the next call.
    const Members& membership(const JobList& jobs, qint64 jobsRevision,
                              const std::vector<SmartPlaylist>& smartPlaylists, qint64 smartRevision, Date now);

    const std::optional<Key>& key() const { return m_key; }
    const std::vector<Track>& finished() const { return m_finished; }
    const Members& members() const { return m_members; }

    // Plain copies of shared members, for callers that keep or change them.
    static std::vector<Job> jobs(const std::vector<Track>& tracks);

private:
    std::optional<Key> m_key;
    std::vector<Track> m_finished;
    Members m_members;
    Members m_none;
};

}  // namespace marovelle
