// Entry points of the store's background work whose bodies come with the import queue,
// the scans and the analysis pass. Until then they start nothing.

#include "library/store/LibraryManager.h"

namespace marovelle {

// The background analysis pass: at most one key/tempo or beat-grid step at a time.
void LibraryManager::continueAnalysis() {}

// The identity and tag scan over the finished tracks.
void LibraryManager::scanIdentities() {}

}  // namespace marovelle
