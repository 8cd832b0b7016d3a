#pragma once

#include <QHash>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include "library/model/JobList.h"
#include "library/store/TrackFacts.h"

namespace marovelle {

// The library's tracks and import jobs in library order, with their revision and id index.
// Every write goes one way: the new list is taken, the revision goes up by one, the index and
// the tracks' facts follow, and the owner is told once. Main thread only.
//
// While nobody else holds the list (no save is being written), a write changes it in place;
// otherwise it is copied, never the jobs themselves. Jobs and lists a write replaced are kept
// until the event loop turns, so a reference taken before a write stays valid until then.
class TrackList {
public:
    using Change = std::function<void(Job&)>;
    using Edit = std::function<void(JobList::Draft&)>;

    // `changed` runs after each write, with the new list in place.
    explicit TrackList(std::function<void()> changed = {});

    const JobList& jobs() const { return m_jobs; }
    // The facts of each job, in the same order.
    const std::vector<TrackFacts>& facts() const { return m_facts; }
    qint64 revision() const { return m_revision; }
    // Id to position; the first job wins when an id repeats. Built on the first lookup after a
    // write that moved ids.
    const QHash<QUuid, qsizetype>& byID() const;
    std::optional<size_t> indexOf(const QUuid& id) const;
    const Job* find(const QUuid& id) const;
    std::optional<Job> job(const QUuid& id) const;

    // What the last write did, for those that follow the list without walking it.
    struct LastWrite {
        bool moved = true;                     // ids or positions changed
        std::vector<size_t> replaced;          // positions given another job, possibly repeated
        std::vector<TrackFacts> replacedFacts;  // their facts before the write, in the same order
        size_t firstAppended = 0;              // the jobs from here on are new
    };
    const LastWrite& lastWrite() const { return m_lastWrite; }

    // A write even when the list is the same.
    void assign(JobList jobs);
    // A write when `edit` changed the draft (or always, when asked).
    bool write(const Edit& edit, bool always = false);
    // Changes the first job with the id; a write only when it differs afterwards.
    bool update(const QUuid& id, const Change& change);
    // Changes every job in the set; one write when any differs. The number that differ.
    int update(const QSet<QUuid>& ids, const Change& change);

private:
    void commit(JobList::Draft&& draft);
    void retireLater(JobList replaced);

    struct Retired {
        std::vector<JobList::Element> jobs;
        std::vector<JobList> lists;
        bool scheduled = false;
    };

    std::function<void()> m_changed;
    std::shared_ptr<Retired> m_retired = std::make_shared<Retired>();
    JobList m_jobs;
    std::vector<TrackFacts> m_facts;
    LastWrite m_lastWrite;
    qint64 m_revision = 0;
    mutable std::optional<std::pair<qint64, QHash<QUuid, qsizetype>>> m_index;
};

}  // namespace marovelle
