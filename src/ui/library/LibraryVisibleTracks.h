#pragma once

#include <QString>
#include <QUuid>

#include <optional>

#include "audio/player/Player.h"
#include "library/model/Date.h"
#include "library/model/JobList.h"
#include "library/playlists/TrackSort.h"
#include "ui/library/LibraryFilter.h"

namespace marovelle {

class LibraryFeed;
class LibraryManager;

// The library page's one list of tracks: the filter's tracks, narrowed by the search text
// and ordered by the chosen sort, kept for as long as nothing it was made of changed. The
// lists share their tracks with the store's list. Main thread.
class LibraryVisibleTracks {
public:
    // What the list is made of; equal keys give the same list. Revisions stand for the
    // store's tracks and playlists.
    struct Key {
        LibraryFilter library;
        QString search;
        TrackSort::Value sort = TrackSort::added;
        bool ascending = false;
        qint64 jobs = 0;
        qint64 playlists = 0;
        std::optional<QUuid> current;
        bool operator==(const Key&) const = default;
    };

    // What a filter reads of the library.
    struct Sources {
        LibraryManager& manager;
        const LibraryFeed* feed = nullptr;
        std::optional<Player::Track> current;
    };

    // The filter's own tracks; empty for the filters that show pages of their own.
    static JobList filterTracks(const LibraryFilter& filter, const Sources& sources, Date now = Date::now());
    // `base` narrowed by `search` (any text with characters, even blanks, is a query) and
    // sorted without reference tempo or key.
    static JobList narrowAndSort(const JobList& base, const QString& search, TrackSort::Value sort, bool ascending,
                                 Date now = Date::now());

    // The list for `key`, from the memo when the key is the last one; artist pages always
    // compute afresh (their artist list is the feed's, which no revision covers).
    const JobList& visible(const Key& key, const Sources& sources);
    // How many times the memo computed.
    int computations() const { return m_computations; }

private:
    std::optional<Key> m_key;
    JobList m_value;
    JobList m_uncached;
    int m_computations = 0;
};

}  // namespace marovelle
