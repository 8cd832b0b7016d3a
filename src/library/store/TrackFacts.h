#pragma once

#include <QUuid>

#include <optional>

#include "library/model/DJMemory.h"
#include "library/model/Job.h"

namespace marovelle {

// The few facts of a track that the store's walks over the whole library read (the counters,
// the analysis pass): kept beside the tracks and renewed with each changed track, so that a
// walk reads a small array instead of every track.
struct TrackFacts {
    // The beat grid of a DJ memory, as far as the walks ask.
    struct Grid {
        bool offset = false;
        std::optional<bool> manual;
        std::optional<int> version;
        static Grid of(const DJMemory* memory);
        bool operator==(const Grid&) const = default;
    };

    QUuid id;
    double progress = 0;
    double duration = -1;  // absent: -1
    Job::State::Case kind = Job::State::done;
    bool fileMissing = false;
    bool hasOutputPath = false;
    bool playable = false;
    bool lastPlayed = false;  // has a last play date
    bool hasBPM = false;
    bool hasKey = false;
    bool hasPlaylist = false;
    Grid grid;  // of the track's own memory

    static TrackFacts of(const Job& job);
    bool operator==(const TrackFacts&) const = default;
};

}  // namespace marovelle
