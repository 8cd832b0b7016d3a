#include "audio/deck/DeckAnalysis.h"

#include "audio/core/TrackAudio.h"
#include "audio/deck/AnalysisCache.h"

namespace marovelle {

bool analyzeForDecks(const QUuid& track, const QString& file, std::optional<double> knownBPM) {
    // Entries of the old band split are made again.
    if (const auto cached = AnalysisCache::load(track, file); cached && !cached->legacyBands)
        return true;
    const auto audio = TrackAudio::open(file);
    if (!audio)
        return false;
    (*audio)->decode();
    const TrackAudio::WaveformResult result = (*audio)->makeWaveform(100, !knownBPM);
    if (!result.waveform)
        return false;
    const std::optional<double> gridTempo = knownBPM ? knownBPM : result.estimatedBPM;
    AnalysisCache::Entry entry;
    entry.waveform = *result.waveform;
    entry.estimatedBPM = knownBPM ? std::nullopt : result.estimatedBPM;
    if (gridTempo) {
        entry.grid = (*audio)->detectBeatGrid(*gridTempo);
        if (entry.grid)
            entry.gridInputBPM = gridTempo;
    }
    AnalysisCache::store(entry, track, file);
    return true;
}

}  // namespace marovelle
