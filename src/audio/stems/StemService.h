#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "audio/stems/StemAudio.h"
#include "platform/work/Clock.h"

namespace marovelle {

class BackgroundWork;
class ProcessStreamer;
class TrackAudio;

// Turns decoded tracks into their four stems with the outside stem worker in the engine
// runtime it installs: one queue (deck requests before batch ones), one job and one engine
// process at a time, merged requests for the same source, holds while the machine must keep
// quiet. Main thread.
class StemService : public QObject {
    Q_OBJECT
public:
    enum class Origin { deck, batch };
    // How much background work the machine allows now; protective and critical hold batch work.
    enum class Stance { free, guarded, protective, critical };

    struct JobInfo {
        QUuid id;
        std::vector<QUuid> trackIDs;
        QString title;
        StemAudio::Quality quality = StemAudio::Quality::balanced;
        Origin origin = Origin::batch;
        double seconds = 0;
        bool operator==(const JobInfo&) const = default;
    };

    using Result = std::expected<std::shared_ptr<StemAudio>, StemFailure>;

    struct Services {
        BackgroundWork& work;
        Clock& clock;
        QSettings& defaults;
        QString dataFolder;
        // The application's resources; the worker's files lie in its "Stems" folder.
        QString resourceFolder;
        quint64 physicalMemory = 0;
        std::function<std::optional<QString>(const QString&)> findTool;
        std::function<Stance()> stance = [] { return Stance::free; };
        std::function<QString()> stanceReason = [] { return QString(); };
        std::function<int()> workerLimit = [] { return 2; };
    };

    // Sweeps work folders a run left behind when the program ended during it.
    explicit StemService(Services services, QObject* parent = nullptr);
    ~StemService() override;

    bool busy() const { return m_busy; }
    std::optional<QUuid> owner() const { return m_owner; }
    double progress() const { return m_progress; }
    const QString& status() const { return m_status; }
    const std::optional<QString>& error() const { return m_error; }
    bool installed() const { return m_installed; }
    std::vector<JobInfo> jobs() const;
    bool automatic() const { return m_automatic; }
    void setAutomatic(bool automatic);
    StemAudio::Quality preferredQuality() const { return m_preferredQuality; }
    void setPreferredQuality(StemAudio::Quality quality);
    bool held() const { return m_held; }
    const QString& holdReason() const { return m_holdReason; }
    const std::map<QString, double>& measuredPace() const { return m_measuredPace; }

    // Admits, merges or queues the request; `done` hears the stems or why not, on the main
    // thread, once the job ends (at once for a refused request).
    void prepare(std::shared_ptr<TrackAudio> audio, const QUuid& trackID, StemAudio::Quality quality,
                 const QString& title, Origin origin, std::function<void(Result)> done);
    // No identity: the current run. An identity: its pending jobs and, if it is in it, the active one.
    void cancel(const std::optional<QUuid>& trackID);
    // Refused (with the text to show) while the source is being separated or already claimed.
    std::expected<void, QString> beginTagEditing(const QString& source);
    void endTagEditing(const QString& source);
    bool isPreparing(const QString& source) const;
    std::optional<int> jobIndex(const std::optional<QUuid>& trackID) const;
    void applyStance(Stance stance);

    std::optional<double> estimatedSeconds(StemAudio::Quality quality, double seconds) const;
    std::optional<double> secondsLeft() const;
    static QString durationText(double seconds);
    // The named file in the resources' "Stems" folder, when it is there.
    std::optional<QString> resourceURL(const QString& name) const;

    // Model files are pinned by the SHA-256 table the application ships ("model-hashes.json":
    // file name to digest): before a worker may load them, every file in the model cache
    // whose name is not in the table or whose digest differs is deleted. The files deleted;
    // none when the table cannot be read, and then the worker must not run.
    static std::optional<QStringList> sweepModels(const QString& modelsFolder, const QString& hashTable);

    // Builds, repairs and verifies the engine runtime with uv.
    void install();
    QString runtimeFolder() const;
    // Ends the engine process at quit; a run ends as cancelled.
    void quit();

    // One engine process: the error text of a failed one, a cancellation when stopped.
    void runTool(const QString& executable, const QStringList& arguments,
                 std::function<void(std::expected<void, StemFailure>)> done);
    // A line of the worker; progress events of the current run move progress and status.
    void applyProgressLine(const QByteArray& line, const QUuid& runID);

signals:
    void changed();

private:
    struct Job {
        JobInfo info;
        std::shared_ptr<TrackAudio> audio;
        QString key;  // the cache folder: names the job for merging and tells a changed source
        std::vector<std::function<void(Result)>> listeners;
    };
    void startNext();
    void runJob(const std::shared_ptr<Job>& job);
    void complete(const std::shared_ptr<Job>& job, Result result);
    void queue(const std::shared_ptr<Job>& job);
    void stopCurrentRun();
    void setStatus(const QString& status);
    void finishInstall(std::optional<StemFailure> failure);
    double netElapsed() const;
    void recordPace(const Job& job);
    QString normalized(const QString& source) const;

    Services m_services;
    bool m_busy = false;
    std::optional<QUuid> m_owner;
    double m_progress = 0;
    QString m_status;
    std::optional<QString> m_error;
    bool m_installed = false;
    bool m_automatic = false;
    StemAudio::Quality m_preferredQuality = StemAudio::Quality::balanced;
    bool m_held = false;
    QString m_holdReason;
    std::map<QString, double> m_measuredPace;

    std::deque<std::shared_ptr<Job>> m_pending;
    std::shared_ptr<Job> m_active;
    std::shared_ptr<ProcessStreamer> m_runner;
    bool m_cancelled = false;
    QUuid m_runID = QUuid::createUuid();
    QSet<QString> m_tagEditing;
    std::optional<qint64> m_startedAt;
    double m_heldSeconds = 0;
    std::optional<qint64> m_heldSince;
};

}  // namespace marovelle
