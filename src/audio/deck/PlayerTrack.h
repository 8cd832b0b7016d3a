#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/model/AudioAnalysis.h"
#include "library/model/DJMemory.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"

namespace marovelle {

// A track as the library player queues it and a deck loads it. The first three fields lead so
// that short brace initialisations stay valid.
struct PlayerTrack {
    QUuid id;
    QString title;
    std::optional<AudioAnalysis> analysis;
    QUrl url{};                         // the audio file
    std::optional<DJMemory> memory{};   // the DJ preparation
    std::optional<QString> subtitle{};  // the display artist
    std::optional<QUrl> artworkURL{};
    std::optional<QString> album{};  // the display album, for the desktop's Now Playing entry

    // A library track as the player plays it; a track without file gets an empty location.
    static PlayerTrack from(const Job& job);
    // The playable ones of `jobs`, in order, as player tracks.
    static std::vector<PlayerTrack> fromPlayable(const std::vector<Job>& jobs);
    static std::vector<PlayerTrack> fromPlayable(const JobList& jobs);
    bool operator==(const PlayerTrack&) const = default;
};

} // namespace marovelle
