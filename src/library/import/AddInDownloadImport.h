#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

#include "library/addins/AddInCatalog.h"
#include "library/addins/AddInDownloadProgress.h"
#include "library/addins/AddInManager.h"
#include "library/addins/InstalledAddIn.h"
#include "library/model/Job.h"

namespace marovelle {

class BackgroundWork;
class ImportQueue;
class ImportTracks;

// The library's side of importing through an add-in: chosen catalog items become
// placeholder jobs, and a started placeholder has its add-in run, shows the run's
// progress and is replaced by ordinary import jobs for the files the add-in delivered,
// which are moved into the private staging folder "AddInImports/<job id>" first.
// Main thread only.
class AddInDownloadImport : public QObject {
    Q_OBJECT

public:
    // What the rest of the import pipeline and the store supply.
    struct Pipeline {
        // Ends a job with its end state (the job dispatch's finish).
        std::function<void(const QUuid& jobID, const Job::State& state)> finishJob;
        // The per-job progress gate shared with conversions: true when this update may be
        // published now; a forced one always may.
        std::function<bool(const QUuid& jobID, bool force)> shouldPublishProgress;
        // Whether the user cancelled the job (the store's cancelled ids).
        std::function<bool(const QUuid& jobID)> isCancelled;
        // Live bookkeeping of the store: a placeholder queued while playing live, and a
        // live placeholder replaced by the import jobs of its files.
        std::function<void(const QUuid& placeholderID)> addLiveRequest;
        std::function<void(const QUuid& placeholderID, const std::vector<QUuid>& jobIDs)> replaceLiveRequest;
        // When set, runs in place of the add-in manager for every placeholder.
        std::function<QFuture<AddInManager::DeliveredFiles>(const QString& source, const QUuid& jobID)>
            importFromAddIn;
        // The installed add-ins; empty: the add-in manager's.
        std::function<std::vector<InstalledAddIn>()> addInProviders;
    };

    static constexpr std::size_t maxItems = 100;
    // Open live imports (placeholders and the jobs they became) at any time.
    static constexpr int liveLimit = 4;

    AddInDownloadImport(ImportQueue& queue, ImportTracks& tracks, AddInManager& addIns, BackgroundWork& work,
                        Pipeline pipeline,
                        QObject* parent = nullptr);

    // Where queued placeholders go: the import queue and its tracks, the add-in manager that
    // keeps their grants, the installed add-ins, and the live bookkeeping.
    struct Queueing {
        ImportQueue& queue;
        ImportTracks& tracks;
        AddInManager& addIns;
        std::vector<InstalledAddIn> providers;
        std::function<void(const QUuid& placeholderID)> addLiveRequest;
    };
    // Queues one placeholder per item, all or nothing; the number queued (0 for any refusal).
    // The library store queues through this as well.
    static int queueAddInItems(const Queueing& to, const std::vector<AddInCatalogItem>& items,
                               const AddInCatalog& catalog, const InstalledAddIn& addIn, const QUuid& grant, bool live,
                               const std::optional<QUuid>& playlistID = std::nullopt);
    int queueAddInItems(const std::vector<AddInCatalogItem>& items, const AddInCatalog& catalog,
                        const InstalledAddIn& addIn, const QUuid& grant, bool live,
                        const std::optional<QUuid>& playlistID = std::nullopt);

    // Runs a started placeholder; finished once the placeholder has been replaced or ended.
    QFuture<void> importThroughAddIn(const Job& job, const QString& sourceURL, bool live);

    // The progress handler of a run: the placeholder's state, progress and detail.
    void addInProgress(const AddInDownloadProgress& progress, const QUuid& jobID);

    // The staging subfolder of an import job.
    static QString stagingFolder(const QUuid& jobID);
    // Empties the job's staging subfolder, when the job is an import of a file staged there.
    static void discardAddInStaging(const Job& job);
    // The detail line of a progress report.
    static QString progressDetail(const AddInDownloadProgress& progress);

private:
    struct Run;

    void staged(const std::shared_ptr<Run>& run);
    void place(const std::shared_ptr<Run>& run);
    void endRun(const std::shared_ptr<Run>& run);

    // The tracks live as long as the queue.
    QPointer<ImportQueue> m_queue;
    ImportTracks& m_tracks;
    AddInManager& m_addIns;
    BackgroundWork& m_work;
    Pipeline m_pipeline;
};

}  // namespace marovelle
