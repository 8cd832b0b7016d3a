#include "library/import/ImportRun.h"

#include <cmath>

#include "library/model/ComposedMessage.h"

namespace marovelle {

namespace {

bool isRunning(const Job& job) {
    const auto kind = job.state.kind;
    return kind == Job::State::resolving || kind == Job::State::downloading || kind == Job::State::converting;
}

// std::round rounds half away from zero, as the estimates want.
double roundedToHundredths(double value) {
    return std::round(value * 100) / 100;
}

}  // namespace

std::optional<QString> ImportRun::State::remainingText() const {
    if (!remaining || !(*remaining > 0))
        return std::nullopt;
    if (*remaining < 90) {
        return ComposedMessage()
            .literal(QStringLiteral("noch etwa "))
            .appendLocalizedIntArgument(qint64(std::round(*remaining / 5) * 5))
            .literal(QStringLiteral(" Sekunden"))
            .finish();
    }
    return ComposedMessage()
        .literal(QStringLiteral("noch etwa "))
        .appendLocalizedIntArgument(qint64(std::round(*remaining / 60)))
        .literal(QStringLiteral(" Minuten"))
        .finish();
}

ImportRun::State ImportRun::compute(const Inputs& in, const JobList& jobs, Date now) {
    State s;
    s.done = in.completedSinceIdle;
    s.failed = in.failedSinceIdle;
    s.active = in.counts.active;
    s.queued = in.counts.queued;
    s.paused = in.paused;
    s.total = s.done + s.failed + s.active + s.queued;
    const double running = in.counts.runningProgress;
    if (s.total >= 1)
        s.progress = std::min(roundedToHundredths((running + s.done + s.failed) / s.total), 1.0);
    if (in.runStarted && s.done >= 1 && s.active + s.queued >= 1) {
        const double elapsed = now.secondsSinceReferenceDate - in.runStarted->secondsSinceReferenceDate;
        const double perTrack = elapsed / s.done;
        const double estimate = perTrack * ((s.active + s.queued) - std::min(running, 1.0));
        if (std::isfinite(estimate) && estimate > 0)
            s.remaining = std::round(estimate / 5) * 5;
    }
    for (const Job& j : jobs) {
        if (!isRunning(j))
            continue;
        s.title = j.title;
        const QString summary = j.statusSummary();
        s.detail = summary.isEmpty() ? j.state.label() : summary;
        break;
    }
    s.retryable = in.counts.failed + in.counts.cancelled;
    s.hasEntries = s.active + s.queued + s.retryable > 0;
    return s;
}

void ImportRun::setState(const State& state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

}  // namespace marovelle
