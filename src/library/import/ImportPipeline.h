#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QHash>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "library/import/ImportPulse.h"
#include "library/import/ImportQueue.h"
#include "library/import/ImportRun.h"
#include "library/import/TrackInfoReader.h"
#include "library/import/TrackMeta.h"
#include "library/import/ImportTracks.h"
#include "library/model/AudioAnalysis.h"
#include "library/model/AudioIdentity.h"
#include "library/model/Job.h"
#include "library/model/TrackPreparation.h"
#include "library/model/TrackTagValues.h"
#include "library/settings/ProcessingOptions.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ClockTimer.h"

namespace marovelle {

class AppSettings;
class ProcessStreamer;

// Runs the jobs the import queue's pump starts: a dropped file is identified, read,
// measured, then copied or converted into the music folder; a link placeholder goes to the
// add-in import. Every road ends in `finishJob`, every task in the queue's `importEnded`.
// The jobs are the library's, changed through `ImportTracks`. Main thread; tools and file
// work run as background work; its timers run on the queue's clock.
class ImportPipeline : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using IdentityAndTags = std::pair<std::optional<AudioIdentity>, std::optional<TrackTagValues>>;

    // What the pipeline needs of other layers, handed in at wiring time. Empty entries
    // skip their step (no key, no deck analysis, …) or use the built-in default.
    struct Services {
        // Key index 0 … 23 of a file, decoded through `runner`.
        std::function<QFuture<std::optional<int>>(const QString& ffmpeg, const QString& file,
                                                  std::shared_ptr<ProcessStreamer> runner)>
            detectKey;
        // Waveform, tempo and grid of a finished live import for the decks; blocking, called
        // on a background thread.
        std::function<void(const QUuid& track, const QString& file, std::optional<double> knownBPM)> analyzeForDecks;
        // The add-in download of a placeholder; calls `ended` on the main thread once its road ended.
        std::function<void(const Job& placeholder, bool live, Done ended)> importThroughAddIn;
        // Statistics credit for a new title.
        std::function<void(int points, double seconds, bool hasTempo)> recordDownload;
        // The haptic confirmation of a finished import.
        std::function<void()> confirm;
        // A stored preparation for this audio; default: the library's shared preparation.
        std::function<std::optional<TrackPreparation>(const AudioIdentity&)> preparationForIdentity;
        // Default: findExecutable.
        std::function<std::optional<QString>(const QString& name)> findTool;
        // Blocking; default: the installed TrackInfoReader.
        std::function<TrackInfo(const QString& file, const QString& coverPath, const QUuid& track)> readTrackInfo;
    };

    // Takes over the queue's `runImport` hook.
    ImportPipeline(ImportQueue& queue, ImportTracks& tracks, AppSettings& settings, BackgroundWork& work,
                   Services services = {},
                   QObject* parent = nullptr);
    ~ImportPipeline() override;

    Services& services() { return m_services; }
    ImportRun& run() { return m_run; }
    ImportPulse& pulse() { return m_pulse; }

    // --- dispatch and completion
    void runJob(const QUuid& jobID);
    // The one way a road sets a job's end state. A job the user cancelled ends cancelled.
    void finishJob(const QUuid& jobID, const Job::State& state);
    // Progress of one job passes at most every 0.2 s (0.5 s live); a final one always.
    bool shouldPublishProgress(const QUuid& jobID, bool final);
    // The jobs an add-in delivered for a live request follow it as live imports.
    void takeOverLiveRequest(const QUuid& placeholder, const std::vector<QUuid>& jobs);

    // --- roads of a local file
    void importTrack(const Job& job, Done done);
    void takeOverFile(const QUuid& jobID, const QString& source, const std::optional<TrackMeta>& overrides,
                      const std::optional<AudioAnalysis>& analysis, Done done);
    void convertTrack(const QUuid& jobID, const QString& source, const std::optional<TrackMeta>& overrides,
                      const QString& scratchFolder, const QString& ffmpeg, const ProcessingOptions& options, Done done);
    void detectKey(const QString& ffmpeg, const QString& file, const QUuid& jobID,
                   std::function<void(std::optional<int>)> done);
    void readIdentityAndTags(const QString& file, std::function<void(IdentityAndTags)> done);

    // --- deck analysis of finished live imports, one at a time
    void runNextDeckAnalysis();
    bool deckAnalysisRunning() const;

    // --- summaries
    void refreshRun();
    void schedulePulse();
    void refreshPulse();

    // The job's scratch folder in the system's temporary folder.
    static QString scratchFolder(const QUuid& jobID);
    // Host, path and query of a link, cut to 70 characters; the link itself when it has no host.
    static QString linkDisplayTitle(const QString& link);
    // Blocking: identity and MP3 tag values of a file; both none for other files or on failure.
    static IdentityAndTags identityAndTagsOfFile(const QString& path);

private:
    struct TrackRun;
    struct Conversion;

    // File and tag work of a run.
    template <typename T>
    QFuture<T> inBackground(std::function<T()> work) {
        return m_work.run(BackgroundWork::Priority::background, std::move(work));
    }

    void endRun(const Job& job);
    bool isCancelled(const QUuid& jobID) const;

    // Track import steps.
    void finishTrack(const std::shared_ptr<TrackRun>& run);
    void cancelTrack(const std::shared_ptr<TrackRun>& run);
    void checkIdentity(const std::shared_ptr<TrackRun>& run);
    void waitForIdentityOwner(const std::shared_ptr<TrackRun>& run);
    void lookForDuplicate(const std::shared_ptr<TrackRun>& run);
    void dropAsDuplicate(const std::shared_ptr<TrackRun>& run, const Job& original);
    void readTags(const std::shared_ptr<TrackRun>& run);
    void measure(const std::shared_ptr<TrackRun>& run);
    void route(const std::shared_ptr<TrackRun>& run, const std::optional<AudioAnalysis>& analysis);
    void releaseIdentityClaim(const TrackRun& run);

    // Conversion steps.
    void finishConversion(const std::shared_ptr<Conversion>& c, const Job::State& state);
    void conversionTempoAndKey(const std::shared_ptr<Conversion>& c, const std::shared_ptr<ProcessStreamer>& streamer,
                               const std::shared_ptr<class ProcessDataCollector>& pcm);
    void conversionKey(const std::shared_ptr<Conversion>& c);
    void encode(const std::shared_ptr<Conversion>& c);
    void encoded(const std::shared_ptr<Conversion>& c, int status, const QString& errorText);
    void placeConversion(const std::shared_ptr<Conversion>& c);

    ImportQueue& m_queue;
    ImportTracks& m_tracks;
    AppSettings& m_settings;
    BackgroundWork& m_work;
    Services m_services;
    ImportRun m_run;
    ImportPulse m_pulse;
    // Audio identity to the import that claimed it first; a second import of it waits.
    QHash<QString, QUuid> m_identityOwners;
    int m_readySerial = 0;
    std::vector<QUuid> m_deckAnalysisQueue;
    bool m_deckAnalysisRunning = false;
    ClockTimer m_runRefresh;
    ClockTimer m_pulseRefresh;
};

}  // namespace marovelle
