#include "audio/deck/PlayerTrack.h"

namespace marovelle {

PlayerTrack PlayerTrack::from(const Job& job) {
    PlayerTrack t;
    t.id = job.id;
    t.url = QUrl::fromLocalFile(job.outputPath.value_or(QString()));
    t.title = job.title;
    t.subtitle = job.displayArtist();
    t.artworkURL = job.thumbnailURL;
    t.album = job.displayAlbum();
    t.analysis = job.analysis;
    t.memory = job.dj;
    return t;
}

namespace {

template <class List>
std::vector<PlayerTrack> playableTracks(const List& jobs) {
    std::vector<PlayerTrack> tracks;
    for (const Job& j : jobs) {
        if (j.isPlayable())
            tracks.push_back(PlayerTrack::from(j));
    }
    return tracks;
}

}  // namespace

std::vector<PlayerTrack> PlayerTrack::fromPlayable(const std::vector<Job>& jobs) {
    return playableTracks(jobs);
}

std::vector<PlayerTrack> PlayerTrack::fromPlayable(const JobList& jobs) {
    return playableTracks(jobs);
}

} // namespace marovelle
