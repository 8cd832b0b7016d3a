#pragma once

#include <atomic>

namespace marovelle {

// Set by the performance governor while its stance is anything but free. Child
// processes started meanwhile run at background priority (higher niceness), and the
// import's helper tasks drop to background priority too. Read without locking.
inline std::atomic<bool> backgroundThrottled{false};

}  // namespace marovelle
