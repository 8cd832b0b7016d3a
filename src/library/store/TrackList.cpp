#include "library/store/TrackList.h"

#include <QTimer>

namespace marovelle {

namespace {

void keepFirst(QHash<QUuid, qsizetype>& byID, const QUuid& id, qsizetype at) {
    if (!byID.contains(id))
        byID.insert(id, at);
}

}  // namespace

TrackList::TrackList(std::function<void()> changed) : m_changed(std::move(changed)) {}

const QHash<QUuid, qsizetype>& TrackList::byID() const {
    if (!m_index || m_index->first != m_revision) {
        QHash<QUuid, qsizetype> byID;
        byID.reserve(qsizetype(m_jobs.size()));
        for (qsizetype i = 0; i < qsizetype(m_jobs.size()); ++i)
            keepFirst(byID, m_jobs[size_t(i)].id, i);
        m_index.emplace(m_revision, std::move(byID));
    }
    return m_index->second;
}

std::optional<size_t> TrackList::indexOf(const QUuid& id) const {
    const auto& index = byID();
    const auto it = index.constFind(id);
    if (it == index.cend())
        return std::nullopt;
    return size_t(*it);
}

const Job* TrackList::find(const QUuid& id) const {
    const auto at = indexOf(id);
    return at ? &m_jobs[*at] : nullptr;
}

std::optional<Job> TrackList::job(const QUuid& id) const {
    const Job* found = find(id);
    return found ? std::optional<Job>(*found) : std::nullopt;
}

void TrackList::assign(JobList jobs) {
    write([&](JobList::Draft& draft) { draft.assign(std::move(jobs)); }, true);
}

bool TrackList::write(const Edit& edit, bool always) {
    JobList::Draft draft(m_jobs, m_retired->jobs);
    edit(draft);
    if (!draft.changed() && !always)
        return false;
    commit(std::move(draft));
    return true;
}

bool TrackList::update(const QUuid& id, const Change& change) {
    const auto at = indexOf(id);
    if (!at)
        return false;
    return write([&](JobList::Draft& draft) { draft.update(*at, change); });
}

int TrackList::update(const QSet<QUuid>& ids, const Change& change) {
    if (ids.isEmpty())
        return 0;
    int changed = 0;
    write([&](JobList::Draft& draft) {
        for (size_t i = 0; i < draft.size(); ++i) {
            if (ids.contains(draft[i].id) && draft.update(i, change))
                ++changed;
        }
    });
    return changed;
}

void TrackList::commit(JobList::Draft&& draft) {
    const auto positions = draft.positions();
    const size_t firstNew = draft.originalSize();
    const std::vector<size_t> replaced =
        positions == JobList::Draft::Positions::moved ? std::vector<size_t>() : draft.replacedPositions();
    const bool indexCurrent = m_index && m_index->first == m_revision;
    JobList next = std::move(draft).finish();
    retireLater(std::exchange(m_jobs, std::move(next)));
    m_lastWrite.moved = positions == JobList::Draft::Positions::moved;
    m_lastWrite.replaced.clear();
    m_lastWrite.replacedFacts.clear();
    m_lastWrite.firstAppended = firstNew;
    if (m_lastWrite.moved) {
        m_facts.clear();
        m_facts.reserve(m_jobs.size());
        for (const Job& j : m_jobs)
            m_facts.push_back(TrackFacts::of(j));
    } else {
        m_lastWrite.replaced = replaced;
        for (const size_t i : replaced) {
            m_lastWrite.replacedFacts.push_back(m_facts[i]);
            m_facts[i] = TrackFacts::of(m_jobs[i]);
        }
        for (size_t i = firstNew; i < m_jobs.size(); ++i)
            m_facts.push_back(TrackFacts::of(m_jobs[i]));
    }
    ++m_revision;
    if (indexCurrent && positions != JobList::Draft::Positions::moved) {
        // The ids kept their places; appended ones join behind them.
        for (size_t i = firstNew; i < m_jobs.size(); ++i)
            keepFirst(m_index->second, m_jobs[i].id, qsizetype(i));
        m_index->first = m_revision;
    } else {
        m_index.reset();
    }
    if (m_changed)
        m_changed();
}

void TrackList::retireLater(JobList replaced) {
    Retired& retired = *m_retired;
    if (!replaced.empty() && !replaced.isSameList(m_jobs))
        retired.lists.push_back(std::move(replaced));
    if (retired.scheduled || (retired.jobs.empty() && retired.lists.empty()))
        return;
    retired.scheduled = true;
    QTimer::singleShot(0, [weak = std::weak_ptr<Retired>(m_retired)] {
        if (const auto retired = weak.lock())
            *retired = Retired{};
    });
}

}  // namespace marovelle
