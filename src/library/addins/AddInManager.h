#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "library/addins/AddInCandidate.h"
#include "library/addins/AddInCatalog.h"
#include "library/addins/AddInDownloadProgress.h"
#include "library/addins/AddInFailure.h"
#include "library/addins/InstalledAddIn.h"
#include "platform/process/ProcessStreamer.h"

namespace marovelle {

class BackgroundWork;
class Clock;

// The one owner of the installed add-ins: "registry.json" and the bundles beside it in
// the add-ins folder, verification and installation, and the child processes the
// add-ins run as. Main thread only; slow file work runs as background work, and the runs
// are watched on the clock.
//
// An add-in is a folder bundle "<name>.app" with "Contents/Info.json" (the keys
// "CFBundleIdentifier" and "CFBundleExecutable"), its executable in "Contents/MacOS/"
// and its manifest "Contents/Resources/MarovelleAddIn.json". A publisher signs it with
// "<name>.app.sig" (see AddInSignature); an unsigned bundle is a local add-in.
class AddInManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)

public:
    using Inspection = std::expected<AddInCandidate, AddInFailure>;
    using Outcome = std::expected<void, AddInFailure>;
    using DeliveredFiles = std::expected<QStringList, AddInFailure>;
    using ProgressHandler = std::function<void(const AddInDownloadProgress&)>;
    using QueryAnswer = std::expected<QByteArray, AddInFailure>;
    using Discovery = std::expected<AddInCatalog, AddInFailure>;
    using Authorization = std::expected<QUuid, AddInFailure>;

    struct ResolvedLinks {
        std::vector<QString> links;
        std::vector<QString> unmatched;
        std::vector<InstalledAddIn> providers;
    };

    // The time rules of an import run; tests shorten them.
    struct RunLimits {
        std::chrono::milliseconds pollInterval{150};
        std::chrono::milliseconds runningTime{600'000};
        std::chrono::milliseconds runningTimeWithProgress{3'600'000};
        std::chrono::milliseconds stall{300'000};
        // Discovery and authorisation runs: one limit from launch, the long one for
        // authorisations and for searches of several lines.
        std::chrono::milliseconds queryPollInterval{120};
        std::chrono::milliseconds queryTime{45'000};
        std::chrono::milliseconds queryLongTime{600'000};
    };

    static constexpr qint64 maxManifestBytes = 32768;
    static constexpr qint64 maxProgressBytes = 4096;
    static constexpr qint64 maxErrorBytes = 4096;
    static constexpr qint64 maxResponseBytes = 262144;
    static constexpr qsizetype maxQueryCharacters = 16384;
    static constexpr std::size_t maxAuthorizationLinks = 100;

    // Loads "registry.json" from `root`; a missing or broken registry gives no add-ins.
    AddInManager(const QString& root, BackgroundWork& work, Clock& clock, QObject* parent = nullptr);
    ~AddInManager() override;

    // The application's add-ins folder in the data folder.
    static QString standardRoot();

    const std::vector<InstalledAddIn>& installed() const { return m_installed; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }
    const QString& root() const { return m_root; }
    bool isPaused() const { return m_paused; }
    bool isCancelled(const QUuid& requestID) const { return m_cancelled.contains(requestID); }
    bool hasProcess(const QUuid& requestID) const { return m_processes.contains(requestID); }
    bool hasQueryProcess(const QUuid& requestID) const { return m_queryProcesses.contains(requestID); }
    std::size_t queryProcessCount() const { return m_queryProcesses.size(); }
    QString requestFolder(const QUuid& requestID) const;

    bool hasEnabledAddIn() const;
    // The source links in pasted text, those that no single enabled add-in serves, and
    // the distinct add-ins that serve the others.
    static ResolvedLinks resolveLinks(const QString& text, const std::vector<InstalledAddIn>& addIns);
    // The one enabled add-in that serves the link.
    std::optional<InstalledAddIn> provider(const QString& link) const;

    // Writes "registry.json" (0600, atomically); `installed` stays as it is.
    Outcome saveRegistry(const std::vector<InstalledAddIn>& list) const;
    void setEnabled(const QString& id, bool enabled);
    void remove(const QString& id);

    void pauseAll();
    void resumeAll();
    void cancel(const QUuid& requestID);
    // Deletes the request's folder and forgets its cancellation.
    void finish(const QUuid& requestID);
    // The grant an authorisation gave for an import job; sent once, in its request.
    void storeGrant(const QUuid& requestID, const QUuid& grant) { m_grants[requestID] = grant; }
    std::optional<QUuid> grant(const QUuid& requestID) const;

    // Verification as background work; continuations given this object run on its thread.
    QFuture<Inspection> inspect(const QString& bundlePath, bool allowLocal) const;
    // The checks themselves; slow, never on the main thread.
    static Inspection verifyBundle(const QString& bundlePath, bool allowLocal);
    // The bundle's main executable when it lies inside its "Contents/MacOS".
    static std::optional<QString> bundleExecutable(const QString& bundlePath);

    // Copies a verified bundle into the add-ins folder and registers it, after the user
    // chose to trust it (and, for a signed one, its publisher key).
    QFuture<Outcome> install(const AddInCandidate& candidate);

    // Runs the add-in that serves `source` for one import job and returns the delivered
    // files inside the request folder; the caller moves them out and calls finish().
    // Cancelling the returned future ends the run like cancel().
    QFuture<DeliveredFiles> runImport(const QString& source, const QUuid& jobID, ProgressHandler progress = {});

    void setRunLimits(const RunLimits& limits) { m_limits = limits; }

    // Asks the add-in for the items behind the user's search text; the catalog is validated.
    // Cancelling the returned future kills the add-in.
    QFuture<Discovery> discover(const QString& query, const InstalledAddIn& provider);
    // Asks the add-in to confirm the import of 1 to 100 of its links; gives its grant.
    QFuture<Authorization> authorize(const std::vector<QString>& links, const InstalledAddIn& provider);
    // The question-and-answer run behind both: the bytes of the add-in's "response.json".
    // The request folder is gone at every end.
    QFuture<QueryAnswer> runQuery(const QUuid& requestID, const InstalledAddIn& provider, const QString& action,
                                  const QString& query, const std::vector<QString>& links);
    // Kills a running query child, waits for its end and forgets it.
    void stopQueryProcess(const QUuid& requestID);
    static void removeQuietly(const QString& path);

signals:
    void installedChanged();
    void busyChanged();
    void messageChanged();

private:
    struct Child {
        std::shared_ptr<ProcessStreamer> streamer;
        QFuture<ProcessResult> exit;

        bool isRunning() const { return !exit.isFinished(); }
    };
    struct ImportRun;
    struct QueryRun;

    std::chrono::milliseconds now() const;
    // Runs `task` after `delay` on the clock, unless this manager is gone by then.
    void later(std::chrono::milliseconds delay, std::function<void()> task);
    void loadRegistry();
    void setInstalled(std::vector<InstalledAddIn> list);
    void setBusy(bool busy);
    void setMessage(const QString& text);
    void setPaused(bool paused, int signal);
    // Kills a running child and waits for its end.
    static void killAndWait(Child& child);

    void continueImport(const std::shared_ptr<ImportRun>& run, const Inspection& inspection);
    void pollImport(const std::shared_ptr<ImportRun>& run);
    void readAnswer(const std::shared_ptr<ImportRun>& run, int status);
    void endImport(const std::shared_ptr<ImportRun>& run, const DeliveredFiles& result);
    void stopImportProcess(const std::shared_ptr<ImportRun>& run);

    void startQuery(const std::shared_ptr<QueryRun>& run);
    void continueQuery(const std::shared_ptr<QueryRun>& run, const Inspection& inspection);
    void pollQuery(const std::shared_ptr<QueryRun>& run);
    void readQueryAnswer(const std::shared_ptr<QueryRun>& run);
    void endQuery(const std::shared_ptr<QueryRun>& run, const QueryAnswer& answer);

    BackgroundWork& m_work;
    Clock& m_clock;
    QString m_root;
    std::vector<InstalledAddIn> m_installed;
    bool m_busy = false;
    std::optional<QString> m_message;
    std::map<QUuid, Child> m_processes;
    std::map<QUuid, Child> m_queryProcesses;
    std::set<QUuid> m_cancelled;
    bool m_paused = false;
    std::map<QUuid, QUuid> m_grants;
    RunLimits m_limits;
};

}  // namespace marovelle
