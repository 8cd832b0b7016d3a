#include "ui/library/LibraryVisibleTracks.h"

#include "library/playlists/TrackQuery.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

namespace {

bool importing(const Job& job) {
    switch (job.state.kind) {
    case Job::State::queued:
    case Job::State::resolving:
    case Job::State::downloading:
    case Job::State::converting:
        return true;
    default:
        return false;
    }
}

}  // namespace

JobList LibraryVisibleTracks::filterTracks(const LibraryFilter& filter, const Sources& sources, Date now) {
    LibraryManager& manager = sources.manager;
    const JobList& jobs = manager.jobs();
    switch (filter.kind) {
    case LibraryFilter::all:
        return jobs;
    case LibraryFilter::artist:
        if (sources.feed) {
            for (const LibraryArtist& artist : sources.feed->artists())
                if (artist.id == filter.text)
                    return JobList(artist.jobs);
        }
        return {};
    case LibraryFilter::playlist:
        return jobs.filtered([&](const Job& job) { return job.playlistID == filter.text; });
    case LibraryFilter::userPlaylist:
        if (const auto playlist = manager.playlist(filter.id))
            return JobList(manager.tracks(*playlist));
        return {};
    case LibraryFilter::smart:
        return JobList(SmartCrate::tracks(jobs.toVector(), sources.current, filter.crate, now));
    case LibraryFilter::smartPlaylist:
        if (const auto smart = manager.smartPlaylist(filter.id))
            return JobList(manager.smartPlaylistMembers(*smart));
        return {};
    case LibraryFilter::active:
        return jobs.filtered(importing);
    case LibraryFilter::done:
        return jobs.filtered([](const Job& job) { return job.state.kind == Job::State::done; });
    case LibraryFilter::failed:
        return jobs.filtered([](const Job& job) { return job.state.kind == Job::State::failed; });
    case LibraryFilter::playlistFolder:
    case LibraryFilter::sets:
    case LibraryFilter::communityHot:
    case LibraryFilter::communityNetwork:
    case LibraryFilter::communityCircle:
    case LibraryFilter::dashboard:
    case LibraryFilter::playlists:
    case LibraryFilter::artists:
        break;
    }
    return {};
}

JobList LibraryVisibleTracks::narrowAndSort(const JobList& base, const QString& search, TrackSort::Value sort,
                                            bool ascending, Date now) {
    JobList narrowed = base;
    if (!search.isEmpty()) {
        const TrackQuery query = TrackQuery::QueryCache::query(search);
        const std::vector<size_t> keep = query.matchingPositions(base, now);
        std::vector<JobList::Element> elements;
        elements.reserve(keep.size());
        for (size_t at : keep)
            elements.push_back(base.element(at));
        narrowed = JobList::fromElements(std::move(elements));
    }
    if (sort == TrackSort::manual || sort == TrackSort::match)
        return narrowed;
    std::vector<JobList::Element> elements;
    elements.reserve(narrowed.size());
    for (size_t i = 0; i < narrowed.size(); ++i)
        elements.push_back(narrowed.element(i));
    return JobList::fromElements(TrackSort::sort(std::move(elements), ascending, std::nullopt, std::nullopt, sort));
}

const JobList& LibraryVisibleTracks::visible(const Key& key, const Sources& sources) {
    const Date now = Date::now();
    if (key.library.kind == LibraryFilter::artist) {
        m_uncached = narrowAndSort(filterTracks(key.library, sources, now), key.search, key.sort, key.ascending, now);
        return m_uncached;
    }
    if (m_key && *m_key == key)
        return m_value;
    m_value = narrowAndSort(filterTracks(key.library, sources, now), key.search, key.sort, key.ascending, now);
    m_key = key;
    ++m_computations;
    return m_value;
}

}  // namespace marovelle
