#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "library/import/ImportTracks.h"
#include "library/model/Date.h"
#include "platform/work/Clock.h"

namespace marovelle {

class AddInManager;
class AppSettings;
class BackgroundWork;
class ProcessStreamer;

// The import queue: which jobs run, which wait, which were cancelled or postponed while
// running, the external process of each running job and the imports held at a pause. The
// pump starts queued jobs in library order up to the concurrency limit; a job's run passes
// the pause checkpoint before each step and ends with `importEnded`. When the queue falls
// idle it tells how the run went. The jobs themselves live in the library (`ImportTracks`).
// Main thread only.
class ImportQueue : public QObject {
    Q_OBJECT
public:
    // What the queue needs of the layers above, set when the application is wired. Each may
    // stay empty: without `runImport` the pump starts nothing.
    struct Hooks {
        // Runs one started job's import. The run ends with `importEnded`.
        std::function<void(const QUuid& jobID)> runImport;
        // The notice when the queue falls idle, and the named sound to play then.
        std::function<void(const QString& title, const QString& body)> postNotice;
        std::function<void(const QString& soundName)> playSound;
    };

    // `hooks` must outlive the queue; the import pipeline fills in `runImport`. The pipeline's
    // timers and the progress gate run on `clock`. While `work` is throttled one import runs at
    // a time. `addIns` (may be none) has its runs paused and cancelled with their jobs.
    ImportQueue(ImportTracks& tracks, AppSettings& settings, BackgroundWork& work, AddInManager* addIns, Hooks& hooks,
                Clock& clock, bool automaticallyStart, QObject* parent = nullptr);

    Hooks& hooks() { return m_hooks; }
    Clock& clock() { return m_clock; }
    AddInManager* addIns() const { return m_addIns; }
    bool automaticallyStart() const { return m_automaticallyStart; }

    // --- the pump
    void startQueuedJobs();
    // The end of a job's run: frees its slot, re-queues a postponed job, retries a job retried
    // meanwhile, runs the pump.
    void importEnded(const QUuid& jobID, bool cancelled);
    bool isInFlight(const QUuid& jobID) const { return m_inFlight.contains(jobID); }
    // From now on the pump starts nothing and every checkpoint stops; running processes are
    // cancelled and held imports released.
    void stop();
    bool stopped() const { return m_stopped; }

    // --- pause and cancel
    bool paused() const { return m_paused; }
    void pause();
    void resume();
    // The flag of a loaded library, without touching runs.
    void setPaused(bool paused);
    void cancel(const QSet<QUuid>& ids);
    void cancelAll();
    void cancelQueued();
    void cancelPlaylist(const QString& playlistID);
    bool isCancelled(const QUuid& jobID) const { return m_cancelledIDs.contains(jobID); }
    // Whether the job was cancelled while in flight; the mark is gone afterwards.
    bool takeCancelled(const QUuid& jobID) { return m_cancelledIDs.remove(jobID); }
    // The wait point of a running import: `done` gets true when the job may go on; it is
    // called later while the queue is paused.
    void checkpoint(const QUuid& jobID, std::function<void(bool)> done);
    // The external process of a job's current step: paused and cancelled with the job.
    void registerRunner(const std::shared_ptr<ProcessStreamer>& runner, const QUuid& jobID);
    // The step's process ended; a later step's one stays.
    void releaseRunner(const std::shared_ptr<ProcessStreamer>& runner, const QUuid& jobID);
    // Jobs leaving the library: their runs are stopped and their marks dropped. Returns the
    // held imports, to be released once the jobs are gone.
    std::vector<std::function<void()>> withdraw(const QSet<QUuid>& ids);

    // --- order and retries
    void requeue(const QUuid& jobID);
    void moveToFront(const QUuid& jobID);
    void postpone(const QUuid& jobID);
    // A postponed job whose run ended goes back into the queue, behind the last open job;
    // `as` is the job as its run left it (default: as stored). False when it was not postponed.
    bool requeuePostponed(const QUuid& jobID, const std::optional<Job>& as = std::nullopt);
    void retry(const QUuid& jobID);
    void retryAllFailed();

    // --- live imports: placeholders of the live link field and the jobs they became
    const QSet<QUuid>& liveRequests() const { return m_liveRequests; }
    const QSet<QUuid>& liveJobs() const { return m_liveJobs; }
    void addLiveRequest(const QUuid& placeholderID) { m_liveRequests.insert(placeholderID); }
    void replaceLiveRequest(const QUuid& placeholderID, const std::vector<QUuid>& jobIDs);
    // Whether the job was a live request (a live job); it is none afterwards.
    bool takeLiveRequest(const QUuid& jobID) { return m_liveRequests.remove(jobID); }
    bool takeLiveJob(const QUuid& jobID) { return m_liveJobs.remove(jobID); }

    // --- progress of a running job passes at most every 0.2 s (0.5 s live); a final one always
    bool shouldPublishProgress(const QUuid& jobID, bool final);
    void forgetProgress(const QUuid& jobID) { m_progressStamp.remove(jobID); }

    // --- the current run: counted from the first busy change to the first idle one
    void countFinishedImport(bool failed);
    int completedSinceIdle() const { return m_completedSinceIdle; }
    int failedSinceIdle() const { return m_failedSinceIdle; }
    const std::optional<Date>& runStarted() const { return m_runStarted; }
    // The library's tracks changed: the idle bookkeeping runs, then `jobsChanged`.
    void tracksChanged();

signals:
    void jobsChanged();
    void pausedChanged();

private:
    ImportTracks& m_tracks;
    AppSettings& m_settings;
    BackgroundWork& m_work;
    AddInManager* m_addIns;
    Hooks& m_hooks;
    Clock& m_clock;
    const bool m_automaticallyStart;
    bool m_paused = false;
    bool m_stopped = false;

    QSet<QUuid> m_inFlight, m_cancelledIDs, m_retryAfterStop, m_postponed, m_liveRequests, m_liveJobs;
    std::map<QUuid, std::shared_ptr<ProcessStreamer>> m_runners;
    std::map<QUuid, std::function<void()>> m_pauseWaiters;
    QHash<QUuid, qint64> m_progressStamp;  // clock time of the last published progress

    bool m_wasBusy = false;
    int m_completedSinceIdle = 0;
    int m_failedSinceIdle = 0;
    std::optional<Date> m_runStarted;
};

}  // namespace marovelle
