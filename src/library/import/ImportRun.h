#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include "library/model/Date.h"
#include "library/model/JobList.h"
#include "library/model/LibraryCounts.h"

namespace marovelle {

// The current batch of the import queue, condensed for the queue views: finished and
// failed tracks, what still runs or waits, overall progress and the time left.
class ImportRun : public QObject {
    Q_OBJECT
public:
    struct State {
        int done = 0;
        int failed = 0;
        int total = 0;
        int active = 0;
        int queued = 0;
        bool paused = false;
        double progress = 0;               // 0 … 1 in steps of 0.01
        std::optional<double> remaining;   // seconds, a multiple of 5
        std::optional<QString> title;      // the job being worked on
        std::optional<QString> detail;
        int retryable = 0;
        bool hasEntries = false;

        // "noch etwa 30 Sekunden", "noch etwa 2 Minuten"; none without an estimate.
        std::optional<QString> remainingText() const;
        bool operator==(const State&) const = default;
    };

    struct Inputs {
        int completedSinceIdle = 0;
        int failedSinceIdle = 0;
        LibraryCounts counts;
        bool paused = false;
        std::optional<Date> runStarted;
    };

    using QObject::QObject;

    // Walks the jobs only up to the first running one.
    static State compute(const Inputs& inputs, const JobList& jobs, Date now);

    const State& state() const { return m_state; }
    // Publishes only a state that differs from the current one.
    void setState(const State& state);

signals:
    void stateChanged();

private:
    State m_state;
};

}  // namespace marovelle
