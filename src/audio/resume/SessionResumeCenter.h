#pragma once

#include <functional>

namespace marovelle {

// Keeps the snapshot of the working session that the next start offers to resume.
// The application owns the one centre; main thread only.
class SessionResumeCenter {
public:
    // Takes a snapshot and writes "resume-session.json" synchronously; errors are dropped.
    using SnapshotKeeper = std::function<void()>;
    void setSnapshotKeeper(SnapshotKeeper keeper) { m_keeper = std::move(keeper); }
    bool hasSnapshotKeeper() const { return bool(m_keeper); }

    // A last snapshot at quit, when the centre has its keeper.
    void saveOnQuit();

private:
    SnapshotKeeper m_keeper;
};

}  // namespace marovelle
