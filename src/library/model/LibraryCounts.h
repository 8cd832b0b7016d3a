#pragma once

namespace marovelle {

// The library and import queue counters the store publishes (`LibraryManager::Counts`).
struct LibraryCounts {
    int total = 0;
    int active = 0;
    int queued = 0;
    int done = 0;
    int lastPlayed = 0;
    int missing = 0;
    int needsAnalysis = 0;
    int missingBPM = 0;
    int missingKey = 0;
    int missingGrid = 0;
    int failed = 0;
    int cancelled = 0;
    int clearable = 0;
    double playtime = 0;
    double progress = 0;
    double runningProgress = 0;
    bool operator==(const LibraryCounts&) const = default;
};

}  // namespace marovelle
