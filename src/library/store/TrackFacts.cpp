#include "library/store/TrackFacts.h"

namespace marovelle {

TrackFacts::Grid TrackFacts::Grid::of(const DJMemory* memory) {
    if (!memory)
        return {};
    return {memory->gridOffset.has_value(), memory->gridIsManual, memory->gridAnalysisVersion};
}

TrackFacts TrackFacts::of(const Job& job) {
    TrackFacts f;
    f.id = job.id;
    f.progress = job.progress;
    f.duration = job.duration.value_or(-1);
    f.kind = job.state.kind;
    f.fileMissing = job.fileMissing;
    f.hasOutputPath = job.outputPath.has_value();
    f.playable = job.isPlayable();
    f.lastPlayed = job.lastPlayedAt.has_value();
    f.hasBPM = job.analysis && job.analysis->bpm;
    f.hasKey = job.analysis && job.analysis->key;
    f.hasPlaylist = job.playlistID.has_value();
    f.grid = Grid::of(job.dj ? &*job.dj : nullptr);
    return f;
}

}  // namespace marovelle
