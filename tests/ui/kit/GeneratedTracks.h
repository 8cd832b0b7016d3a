#pragma once

#include <QString>

#include <vector>

#include "library/model/Job.h"

namespace marovelle::test {

// A made-up library for the track table: `count` finished tracks with tags, analysis and
// ratings, the same for the same seed. Covers are local files drawn into `coverFolder`
// (none when it is empty).
std::vector<Job> generatedTracks(int count, unsigned seed = 7, const QString& coverFolder = {});
// Gives the track an audio file in `audioFolder` and stores an analysed waveform for it.
void writeAnalysis(Job& job, const QString& audioFolder, int variant);

}  // namespace marovelle::test
