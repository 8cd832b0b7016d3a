#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/model/Job.h"
#include "library/model/JobList.h"

namespace marovelle {

// The imports the user asked for while playing live: how many are open, the one shown
// with its phase and progress, the last one that became ready and the last failure.
class ImportPulse : public QObject {
    Q_OBJECT
public:
    struct Ready {
        QUuid id;
        QString title;
        int serial = 0;  // differs for every notice, also for the same track
        bool operator==(const Ready&) const = default;
    };

    struct State {
        int active = 0;
        std::optional<QString> title;
        double progress = -1;  // 0 … 1 in steps of 0.01; -1 without one
        QString phase;
        std::optional<Ready> ready;
        std::optional<QString> failure;
        bool operator==(const State&) const = default;
    };

    using QObject::QObject;

    // The live part recomputed from the jobs; `ready` and `failure` carried over from `previous`.
    static State compute(const JobList& jobs, const QSet<QUuid>& liveRequests, const QSet<QUuid>& liveJobs,
                         const State& previous);

    const State& state() const { return m_state; }
    void setState(const State& state);
    void announceReady(const Ready& ready);
    void announceFailure(const QString& message);

signals:
    void stateChanged();

private:
    State m_state;
};

}  // namespace marovelle
