#include "library/playlists/SmartPlaylistSelection.h"

#include "library/playlists/TrackQuery.h"

namespace marovelle::SmartPlaylistSelection {

namespace {

template <typename Track>
std::vector<Track> sortedBy(const SmartPlaylist& playlist, std::vector<Track> members) {
    const auto column = sortColumn(playlist);
    if (!column)
        return members;
    return TrackSort::sort(std::move(members), isAscending(playlist), std::nullopt, std::nullopt, *column);
}

}  // namespace

const std::vector<TrackSort::Value>& sortChoices() {
    static const std::vector<TrackSort::Value> choices = [] {
        std::vector<TrackSort::Value> out;
        for (const TrackSort::Value v : TrackSort::allCases) {
            if (v != TrackSort::match)
                out.push_back(v);
        }
        return out;
    }();
    return choices;
}

std::optional<TrackSort::Value> sortColumn(const SmartPlaylist& playlist) {
    if (!playlist.sort)
        return std::nullopt;
    const auto key = TrackSort::fromRawValue(*playlist.sort);
    if (!key || *key == TrackSort::manual || *key == TrackSort::match)
        return std::nullopt;
    return key;
}

bool isAscending(const SmartPlaylist& playlist) {
    if (playlist.ascending)
        return *playlist.ascending;
    const auto column = sortColumn(playlist);
    return column ? TrackSort::ascendingByDefault(*column) : true;
}

std::vector<Job> sorted(const SmartPlaylist& playlist, std::vector<Job> members) {
    return sortedBy(playlist, std::move(members));
}

std::vector<std::shared_ptr<const Job>> sorted(const SmartPlaylist& playlist,
                                               std::vector<std::shared_ptr<const Job>> members) {
    return sortedBy(playlist, std::move(members));
}

std::vector<Job> matchingJobs(const SmartPlaylist& playlist, const JobList& jobs, Date now) {
    const TrackQuery parsed = TrackQuery::parse(playlist.query);
    std::vector<Job> members;
    for (const size_t i : parsed.matchingPositions(jobs, now)) {
        if (SmartPlaylist::isFinished(jobs[i]))
            members.push_back(jobs[i]);
    }
    return sorted(playlist, std::move(members));
}

}  // namespace marovelle::SmartPlaylistSelection
