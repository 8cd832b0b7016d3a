#include "audio/resume/SessionTrackLookup.h"

#include <QFileInfo>

namespace marovelle {

SessionTrackLookup::SessionTrackLookup(JobList jobs, const std::vector<Player::Track>& extra,
                                       QHash<QUuid, QString> extraMissing)
    : m_jobs(std::move(jobs)), m_extraMissing(std::move(extraMissing)) {
    m_index.reserve(qsizetype(m_jobs.size()));
    for (size_t i = 0; i < m_jobs.size(); ++i)
        if (!m_index.contains(m_jobs[i].id))
            m_index.insert(m_jobs[i].id, qsizetype(i));
    for (const auto& track : extra)
        if (!m_extra.contains(track.id))
            m_extra.insert(track.id, track);
}

std::optional<SessionTrackLookup::Found::Kind> SessionTrackLookup::jobKind(const QUuid& id, const Job** job) const {
    const auto at = m_index.constFind(id);
    if (at == m_index.constEnd())
        return std::nullopt;
    *job = &m_jobs[size_t(*at)];
    if ((*job)->state.kind != Job::State::done)
        return Found::gone;
    if ((*job)->fileMissing)
        return Found::fileMissing;
    if (!(*job)->outputPath || !Job::playableExtensions().contains(QFileInfo(*(*job)->outputPath).suffix().toLower()))
        return Found::gone;
    return Found::playable;
}

SessionTrackLookup::Found SessionTrackLookup::find(const QUuid& id) const {
    const Job* job = nullptr;
    if (const auto kind = jobKind(id, &job)) {
        if (*kind == Found::playable)
            return {Found::playable, Player::Track::from(*job), {}};
        return {*kind, std::nullopt, *kind == Found::fileMissing ? job->title : QString()};
    }
    if (const auto extra = m_extra.constFind(id); extra != m_extra.constEnd())
        return {Found::playable, *extra, {}};
    if (const auto missing = m_extraMissing.constFind(id); missing != m_extraMissing.constEnd())
        return {Found::fileMissing, std::nullopt, *missing};
    return {};
}

bool SessionTrackLookup::isPlayable(const QUuid& id) const {
    const Job* job = nullptr;
    if (const auto kind = jobKind(id, &job))
        return *kind == Found::playable;
    return m_extra.contains(id);
}

}  // namespace marovelle
