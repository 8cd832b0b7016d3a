#include "library/import/ImportPulse.h"

#include <cmath>

#include "text/TextLookup.h"

namespace marovelle {

namespace {

bool isOpen(Job::State::Case kind) {
    return kind == Job::State::queued || kind == Job::State::resolving || kind == Job::State::downloading ||
           kind == Job::State::converting;
}

// The pulse's own words; the track list says "Lese Info" and "Verarbeitet" instead.
QString phaseText(Job::State::Case kind) {
    switch (kind) {
    case Job::State::queued:
        return localizedText(QStringLiteral("Wartet"));
    case Job::State::resolving:
        return localizedText(QStringLiteral("Liest"));
    case Job::State::downloading:
        return localizedText(QStringLiteral("Lädt"));
    case Job::State::converting:
        return localizedText(QStringLiteral("Analysiert"));
    default:
        return {};
    }
}

}  // namespace

ImportPulse::State ImportPulse::compute(const JobList& jobs, const QSet<QUuid>& liveRequests,
                                        const QSet<QUuid>& liveJobs, const State& previous) {
    std::vector<const Job*> live;
    for (const Job& j : jobs) {
        if ((liveRequests.contains(j.id) || liveJobs.contains(j.id)) && isOpen(j.state.kind))
            live.push_back(&j);
    }
    const Job* shown = nullptr;
    for (const Job* j : live) {
        if (j->state.kind != Job::State::queued) {
            shown = j;
            break;
        }
    }
    if (!shown && !live.empty())
        shown = live.front();

    State s;
    s.active = int(live.size());
    s.ready = previous.ready;
    s.failure = previous.failure;
    if (shown) {
        s.phase = phaseText(shown->state.kind);
        s.title = shown->isPlaceholder ? localizedText(QStringLiteral("Link wird gelesen")) : shown->title;
        if (shown->progress >= 0)
            s.progress = std::round(shown->progress * 100) / 100;
    }
    return s;
}

void ImportPulse::setState(const State& state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void ImportPulse::announceReady(const Ready& ready) {
    State s = m_state;
    s.ready = ready;
    s.failure.reset();
    setState(s);
}

void ImportPulse::announceFailure(const QString& message) {
    State s = m_state;
    s.failure = message;
    setState(s);
}

}  // namespace marovelle
