// The import queue: the pump, pause and cancel, the checkpoint of running imports, order
// and retries, and the bookkeeping of a run until the queue falls idle.

#include "library/import/ImportQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include "library/addins/AddInManager.h"
#include "library/model/ComposedMessage.h"
#include "library/settings/AppSettings.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

bool isRunning(const Job& job) {
    return job.state.isOpen() && job.state.kind != Job::State::queued;
}

bool isFailedOrCancelled(const Job& job) {
    return job.state.kind == Job::State::failed || job.state.kind == Job::State::cancelled;
}

void resetToQueued(Job& job) {
    job.state = Job::State::queued;
    job.progress = 0;
    job.detail.clear();
    job.outputPath.reset();
    job.analysis.reset();
}

// Position behind the last open job, or none when no job is open.
template <class List>
std::optional<size_t> behindLastOpen(const List& jobs) {
    for (size_t i = jobs.size(); i > 0; --i) {
        if (jobs[i - 1].state.isOpen())
            return i;
    }
    return std::nullopt;
}

}  // namespace

ImportQueue::ImportQueue(ImportTracks& tracks, AppSettings& settings, BackgroundWork& work, AddInManager* addIns,
                         Hooks& hooks, Clock& clock, bool automaticallyStart, QObject* parent)
    : QObject(parent),
      m_tracks(tracks),
      m_settings(settings),
      m_work(work),
      m_addIns(addIns),
      m_hooks(hooks),
      m_clock(clock),
      m_automaticallyStart(automaticallyStart) {
    connect(&m_settings, &AppSettings::maxConcurrentChanged, this,
            [this, last = m_settings.maxConcurrent()]() mutable {
                if (m_settings.maxConcurrent() == last)
                    return;
                last = m_settings.maxConcurrent();
                QMetaObject::invokeMethod(this, &ImportQueue::startQueuedJobs, Qt::QueuedConnection);
            });
    // Throttling runs one import at a time; its end lets the others start.
    connect(&m_work, &BackgroundWork::throttledChanged, this, [this] {
        QMetaObject::invokeMethod(this, &ImportQueue::startQueuedJobs, Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------- pump

void ImportQueue::startQueuedJobs() {
    if (!m_automaticallyStart || m_paused || m_stopped || !m_hooks.runImport)
        return;
    const qint64 limit = m_work.throttled() ? 1 : std::max<qint64>(1, m_settings.maxConcurrent());
    const qint64 running = m_inFlight.size();
    std::vector<QUuid> started;
    m_tracks.writeJobs([&](JobList::Draft& draft) {
        size_t next = 0;
        while (running + qint64(started.size()) < limit) {
            while (next < draft.size() &&
                   (draft[next].state.kind != Job::State::queued || m_inFlight.contains(draft[next].id)))
                ++next;
            if (next == draft.size())
                break;
            Job& j = draft.edit(next);
            j.state = j.isPlaceholder ? Job::State::resolving : Job::State::downloading;
            j.detail = j.isPlaceholder ? localizedText(QStringLiteral("Informationen werden geladen …"))
                                       : localizedText(QStringLiteral("Verbinde …"));
            j.progress = -1;
            m_inFlight.insert(j.id);
            started.push_back(j.id);
        }
    });
    for (const QUuid& id : started) {
        QTimer::singleShot(0, this, [this, id] {
            checkpoint(id, [this, id](bool goOn) {
                if (goOn && m_hooks.runImport)
                    m_hooks.runImport(id);
                else
                    importEnded(id, true);
            });
        });
    }
}

void ImportQueue::importEnded(const QUuid& jobID, bool cancelled) {
    m_inFlight.remove(jobID);
    m_runners.erase(jobID);
    if (cancelled)
        requeuePostponed(jobID);
    if (m_retryAfterStop.remove(jobID))
        retry(jobID);
    startQueuedJobs();
}

void ImportQueue::stop() {
    m_stopped = true;
    for (auto& [id, runner] : m_runners) {
        if (runner)
            runner->cancel();
    }
    // Held imports go on to their next checkpoint, which stops them.
    auto waiters = std::exchange(m_pauseWaiters, {});
    for (auto& [id, waiter] : waiters)
        waiter();
}

// ---------------------------------------------------------------- pause and cancel

void ImportQueue::cancel(const QSet<QUuid>& ids) {
    std::vector<std::function<void()>> waiters;
    m_tracks.writeJobs([&](JobList::Draft& draft) {
        for (size_t i = 0; i < draft.size(); ++i) {
            const Job& j = draft[i];
            if (!ids.contains(j.id) || !j.state.isOpen())
                continue;
            if (m_inFlight.contains(j.id)) {
                m_cancelledIDs.insert(j.id);
                if (const auto runner = m_runners.find(j.id); runner != m_runners.end())
                    runner->second->cancel();
                if (m_addIns)
                    m_addIns->cancel(j.id);
                if (auto waiter = m_pauseWaiters.extract(j.id))
                    waiters.push_back(std::move(waiter.mapped()));
            }
            draft.update(i, [](Job& cancelled) {
                cancelled.state = Job::State::cancelled;
                cancelled.progress = 0;
                cancelled.detail.clear();
            });
        }
    });
    // Only now: a released import may end its run and write the jobs itself.
    for (auto& waiter : waiters)
        waiter();
    startQueuedJobs();
}

void ImportQueue::cancelAll() {
    m_retryAfterStop.clear();
    m_postponed.clear();
    QSet<QUuid> ids;
    for (const Job& j : m_tracks.jobs()) {
        if (j.state.isOpen())
            ids.insert(j.id);
    }
    cancel(ids);
}

void ImportQueue::cancelQueued() {
    QSet<QUuid> ids;
    for (const Job& j : m_tracks.jobs()) {
        if (j.state.kind == Job::State::queued)
            ids.insert(j.id);
    }
    cancel(ids);
}

void ImportQueue::cancelPlaylist(const QString& playlistID) {
    QSet<QUuid> ids;
    for (const Job& j : m_tracks.jobs()) {
        if (j.state.isOpen() && j.playlistID == playlistID)
            ids.insert(j.id);
    }
    cancel(ids);
}

void ImportQueue::setPaused(bool paused) {
    if (paused == m_paused)
        return;
    m_paused = paused;
    emit pausedChanged();
}

void ImportQueue::pause() {
    if (m_paused)
        return;
    for (auto& [id, runner] : m_runners)
        runner->pause();
    if (m_addIns)
        m_addIns->pauseAll();
    setPaused(true);
}

void ImportQueue::resume() {
    if (!m_paused)
        return;
    for (auto& [id, runner] : m_runners)
        runner->resume();
    if (m_addIns)
        m_addIns->resumeAll();
    setPaused(false);
    auto waiters = std::exchange(m_pauseWaiters, {});
    for (auto& [id, waiter] : waiters)
        waiter();
    startQueuedJobs();
}

void ImportQueue::checkpoint(const QUuid& jobID, std::function<void(bool)> done) {
    const bool stop = m_cancelledIDs.contains(jobID) || !m_tracks.find(jobID) || m_stopped;
    if (m_paused && !stop) {
        m_pauseWaiters[jobID] = [this, jobID, done = std::move(done)]() mutable { checkpoint(jobID, std::move(done)); };
        return;
    }
    done(!stop);
}

void ImportQueue::registerRunner(const std::shared_ptr<ProcessStreamer>& runner, const QUuid& jobID) {
    m_runners[jobID] = runner;
    if (m_cancelledIDs.contains(jobID) || !m_tracks.find(jobID) || m_stopped)
        runner->cancel();
    else if (m_paused)
        runner->pause();
}

void ImportQueue::releaseRunner(const std::shared_ptr<ProcessStreamer>& runner, const QUuid& jobID) {
    const auto it = m_runners.find(jobID);
    if (it != m_runners.end() && it->second == runner)
        m_runners.erase(it);
}

std::vector<std::function<void()>> ImportQueue::withdraw(const QSet<QUuid>& ids) {
    std::vector<std::function<void()>> waiters;
    for (const QUuid& id : ids) {
        m_retryAfterStop.remove(id);
        m_postponed.remove(id);
        if (m_inFlight.contains(id)) {
            m_cancelledIDs.insert(id);
            if (const auto runner = m_runners.find(id); runner != m_runners.end())
                runner->second->cancel();
            if (m_addIns)
                m_addIns->cancel(id);
            if (auto waiter = m_pauseWaiters.extract(id))
                waiters.push_back(std::move(waiter.mapped()));
        }
        m_liveRequests.remove(id);
        m_liveJobs.remove(id);
    }
    return waiters;
}

// ---------------------------------------------------------------- order and retries

void ImportQueue::requeue(const QUuid& jobID) {
    m_tracks.updateJob(jobID, resetToQueued);
}

void ImportQueue::moveToFront(const QUuid& jobID) {
    const JobList& jobs = m_tracks.jobs();
    const auto i = std::ranges::find(jobs, jobID, &Job::id);
    if (i == jobs.end() || i->state.kind != Job::State::queued)
        return;
    const auto firstQueued = std::ranges::find(jobs, Job::State::queued, [](const Job& x) { return x.state.kind; });
    if (firstQueued >= i)
        return;
    const size_t from = size_t(i - jobs.begin()), to = size_t(firstQueued - jobs.begin());
    m_tracks.writeJobs([&](JobList::Draft& draft) { draft.move(from, to); });
    startQueuedJobs();
}

void ImportQueue::postpone(const QUuid& jobID) {
    const JobList& jobs = m_tracks.jobs();
    const auto at = std::ranges::find(jobs, jobID, &Job::id);
    if (at == jobs.end() || !at->state.isOpen())
        return;
    if (isRunning(*at)) {
        m_postponed.insert(jobID);
        cancel({jobID});
        return;
    }
    const size_t i = size_t(at - jobs.begin());
    const size_t k = *behindLastOpen(jobs) - 1;  // the job itself is open
    if (i >= k)
        return;
    // k moves one place forward with the removal: the job goes directly behind it.
    m_tracks.writeJobs([&](JobList::Draft& draft) { draft.move(i, k); });
}

bool ImportQueue::requeuePostponed(const QUuid& jobID, const std::optional<Job>& as) {
    if (!m_postponed.remove(jobID))
        return false;
    const JobList& jobs = m_tracks.jobs();
    const auto at = std::ranges::find(jobs, jobID, &Job::id);
    if (at == jobs.end())
        return true;
    const size_t index = size_t(at - jobs.begin());
    Job j = as.value_or(*at);
    j.state = Job::State::queued;
    j.progress = 0;
    j.detail.clear();
    m_progressStamp.remove(jobID);
    // Its cancel mark would stop the next run at its first checkpoint.
    m_cancelledIDs.remove(jobID);
    m_tracks.writeJobs([&](JobList::Draft& draft) {
        draft.erase(index);
        draft.insert(behindLastOpen(draft).value_or(std::min(index, draft.size())), std::move(j));
    }, true);
    return true;
}

void ImportQueue::retry(const QUuid& jobID) {
    const auto j = m_tracks.job(jobID);
    if (!j || j->state.isOpen() || (j->state.kind == Job::State::done && j->fileMissing))
        return;
    if (m_inFlight.contains(jobID)) {
        m_retryAfterStop.insert(jobID);
        return;
    }
    m_cancelledIDs.remove(jobID);
    requeue(jobID);
    startQueuedJobs();
}

void ImportQueue::retryAllFailed() {
    m_tracks.writeJobs([&](JobList::Draft& draft) {
        for (size_t i = 0; i < draft.size(); ++i) {
            const Job& j = draft[i];
            if (!isFailedOrCancelled(j))
                continue;
            if (m_inFlight.contains(j.id)) {
                m_retryAfterStop.insert(j.id);
                continue;
            }
            m_cancelledIDs.remove(j.id);
            draft.update(i, resetToQueued);
        }
    });
    startQueuedJobs();
}

// ---------------------------------------------------------------- live imports and progress

void ImportQueue::replaceLiveRequest(const QUuid& placeholderID, const std::vector<QUuid>& jobIDs) {
    for (const QUuid& id : jobIDs)
        m_liveJobs.insert(id);
    m_liveRequests.remove(placeholderID);
}

bool ImportQueue::shouldPublishProgress(const QUuid& jobID, bool final) {
    const qint64 now = m_clock.now();
    if (!final) {
        const auto last = m_progressStamp.constFind(jobID);
        const qint64 gapMs = m_tracks.liveMode() ? 500 : 200;
        if (last != m_progressStamp.cend() && now - *last < gapMs)
            return false;
    }
    m_progressStamp.insert(jobID, now);
    return true;
}

// ---------------------------------------------------------------- the run

void ImportQueue::countFinishedImport(bool failed) {
    ++(failed ? m_failedSinceIdle : m_completedSinceIdle);
}

void ImportQueue::tracksChanged() {
    const bool busy = m_tracks.counts().active > 0 || m_tracks.counts().queued > 0;
    if (!m_wasBusy && busy) {
        m_runStarted = Date::now();
    } else if (!m_wasBusy) {
        m_runStarted.reset();
    } else if (!busy) {
        const int completed = m_completedSinceIdle;
        const int failed = m_failedSinceIdle;
        if (completed + failed > 0) {
            if (m_settings.notifyWhenDone() && m_hooks.postNotice) {
                QString title = completed == 1
                                    ? localizedText(QStringLiteral("1 Titel gespeichert"))
                                    : ComposedMessage().appendLocalizedIntArgument(completed)
                                          .literal(QStringLiteral(" Titel gespeichert"))
                                          .finish();
                QString body = ComposedMessage()
                                   .literal(QStringLiteral("Ordner: "))
                                   .appendLocalizedStringArgument(QFileInfo(QDir::cleanPath(m_settings.destinationPath())).fileName())
                                   .finish();
                if (failed == 1)
                    body = localizedText(QStringLiteral("1 Import ist fehlgeschlagen."));
                else if (failed > 1)
                    body = ComposedMessage().appendLocalizedIntArgument(failed)
                               .literal(QStringLiteral(" Importe sind fehlgeschlagen."))
                               .finish();
                if (completed == 0)
                    title = localizedText(QStringLiteral("Importe beendet"));
                m_hooks.postNotice(title, body);
            }
            if (m_settings.soundWhenDone() && completed > 0 && m_hooks.playSound)
                m_hooks.playSound(QStringLiteral("Glass"));
            m_completedSinceIdle = 0;
            m_failedSinceIdle = 0;
        }
        m_runStarted.reset();
    }
    m_wasBusy = busy;
    emit jobsChanged();
}

}  // namespace marovelle
