#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace marovelle {

// Prepares what a deck shows of a freshly imported track: decodes it, builds the waveform at 100
// points per second, estimates the tempo when none is known, places the beat grid and keeps it
// all in the track's analysis cache. A current cache entry is left as it is. Blocking; meant for a
// background thread. Returns whether the cache now holds an entry for the file.
bool analyzeForDecks(const QUuid& track, const QString& file, std::optional<double> knownBPM);

}  // namespace marovelle
