#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "library/model/Date.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"
#include "library/model/SmartPlaylist.h"
#include "library/playlists/TrackSort.h"

namespace marovelle {

// Which tracks a smart playlist holds and in which order: its query run over the library,
// finished tracks only, sorted by its stored key.
namespace SmartPlaylistSelection {

// Every sort key but `match`, in declaration order.
const std::vector<TrackSort::Value>& sortChoices();

// None for library order (also for `manual`, `match` and unknown keys).
std::optional<TrackSort::Value> sortColumn(const SmartPlaylist& playlist);
bool isAscending(const SmartPlaylist& playlist);
std::vector<Job> matchingJobs(const SmartPlaylist& playlist, const JobList& jobs, Date now);
// Orders tracks that already match, as `matchingJobs` does.
std::vector<Job> sorted(const SmartPlaylist& playlist, std::vector<Job> members);
std::vector<std::shared_ptr<const Job>> sorted(const SmartPlaylist& playlist,
                                               std::vector<std::shared_ptr<const Job>> members);

}  // namespace SmartPlaylistSelection

}  // namespace marovelle
