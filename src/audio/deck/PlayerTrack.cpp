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

std::vector<PlayerTrack> PlayerTrack::fromPlayable(const std::vector<Job>& jobs) {
    std::vector<PlayerTrack> tracks;
    for (const Job& j : jobs) {
        if (j.isPlayable())
            tracks.push_back(from(j));
    }
    return tracks;
}

} // namespace marovelle
