#pragma once

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/model/Job.h"

namespace marovelle {

// Library tracks that would fit at the end of a playlist: close in tempo to its last
// track (also at half or double tempo), compatible keys first. Pure; no state.
namespace PlaylistDiscovery {

struct Match {
    Job job;
    std::optional<double> tempoDifference;  // fraction; none without a reference tempo
    bool harmonic = false;
    bool halfTime = false;

    QUuid id() const { return job.id; }
    // The reason shown with the match.
    QString label() const;
    bool operator==(const Match&) const = default;
};

// The deviation a proposal may have from the reference tempo.
inline constexpr double tempoTolerance = 0.06;

std::vector<Match> matches(const std::vector<Job>& playlistTracks, const std::vector<Job>& library, int limit);

}  // namespace PlaylistDiscovery

}  // namespace marovelle
