// Dispatch and completion of import jobs, the progress gate, the deck analysis queue and
// the run and pulse summaries.

#include "library/import/ImportPipeline.h"
#include "library/import/AddInDownloadImport.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "text/TextLookup.h"
#include "library/analysis/AudioIdentityComputation.h"
#include "library/formats/Id3Tags.h"
#include "library/model/Coding.h"
#include "library/settings/AppSettings.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/process/ToolDiscovery.h"

namespace marovelle {

namespace {

constexpr int pulseDelayMs = 250;
constexpr qsizetype displayTitleLimit = 70;

bool hasPlayableOutput(const Job& job) {
    return job.state.kind == Job::State::done && !job.fileMissing && job.outputPath &&
           Job::playableExtensions().contains(QFileInfo(*job.outputPath).suffix().toLower());
}

QString stagingRoot() {
    return QDir(AppSettings::dataFolder()).filePath(QStringLiteral("AddInImports"));
}

}  // namespace

// ---------------------------------------------------------------- set-up

ImportPipeline::ImportPipeline(ImportQueue& queue, ImportTracks& tracks, AppSettings& settings, BackgroundWork& work,
                               Services services, QObject* parent)
    : QObject(parent),
      m_queue(queue),
      m_tracks(tracks),
      m_settings(settings),
      m_work(work),
      m_services(std::move(services)),
      m_runRefresh(queue.clock(), [this] { refreshRun(); }),
      m_pulseRefresh(queue.clock(), [this] { refreshPulse(); }) {
    if (!m_services.findTool)
        m_services.findTool = [](const QString& name) { return findExecutable(name); };
    if (!m_services.readTrackInfo) {
        m_services.readTrackInfo = [work = &m_work](const QString& file, const QString& cover, const QUuid& track) {
            return TrackInfoReader::installed(*work).read(file, cover, track);
        };
    }
    if (!m_services.preparationForIdentity) {
        m_services.preparationForIdentity = [tracks = &m_tracks](const AudioIdentity& identity) {
            return tracks->sharedPreparation(identity);
        };
    }

    // Placeholders of links run through the add-in download import unless the caller brings its own.
    if (!m_services.importThroughAddIn && m_queue.addIns()) {
        AddInDownloadImport::Pipeline steps;
        steps.finishJob = [this](const QUuid& id, const Job::State& state) { finishJob(id, state); };
        steps.shouldPublishProgress = [this](const QUuid& id, bool force) { return shouldPublishProgress(id, force); };
        steps.isCancelled = [this](const QUuid& id) { return isCancelled(id); };
        steps.addLiveRequest = [this](const QUuid& id) { m_queue.addLiveRequest(id); };
        steps.replaceLiveRequest = [this](const QUuid& placeholder, const std::vector<QUuid>& jobs) {
            takeOverLiveRequest(placeholder, jobs);
        };
        auto* addIns = new AddInDownloadImport(m_queue, m_tracks, *m_queue.addIns(), m_work, std::move(steps), this);
        m_services.importThroughAddIn = [addIns](const Job& placeholder, bool live, Done ended) {
            addIns->importThroughAddIn(placeholder, placeholder.url, live).then(addIns, [ended] { ended(); });
        };
    }

    // The run summary follows the library's counters once its change handling is through.
    connect(&m_queue, &ImportQueue::jobsChanged, this, [this] {
        m_runRefresh.start(0);
        if (!m_queue.liveRequests().isEmpty() || !m_queue.liveJobs().isEmpty() || m_pulse.state().active >= 1)
            schedulePulse();
    });
    connect(&m_queue, &ImportQueue::pausedChanged, this, [this] { m_runRefresh.start(0); });

    m_queue.hooks().runImport = [this](const QUuid& id) { runJob(id); };
    refreshRun();
}

ImportPipeline::~ImportPipeline() {
    m_queue.hooks().runImport = nullptr;
}

bool ImportPipeline::isCancelled(const QUuid& jobID) const {
    return m_queue.isCancelled(jobID);
}

QString ImportPipeline::scratchFolder(const QUuid& jobID) {
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Marovelle/") + coding::uuidText(jobID));
}

// ---------------------------------------------------------------- dispatch

void ImportPipeline::runJob(const QUuid& jobID) {
    const std::optional<Job> job = m_tracks.job(jobID);
    if (!job) {
        m_queue.importEnded(jobID, true);
        return;
    }
    const Done ended = [this, started = *job] { endRun(started); };
    if (job->isPlaceholder) {
        const bool live = m_queue.liveRequests().contains(jobID);
        if (m_services.importThroughAddIn) {
            m_services.importThroughAddIn(*job, live, ended);
            return;
        }
        finishJob(jobID, Job::State::failedWith(localizedText(QStringLiteral("Kein Add-in kann diesen Link laden."))));
        ended();
        return;
    }
    if (job->isImport) {
        importTrack(*job, ended);
        return;
    }
    finishJob(jobID, Job::State::failedWith(localizedText(QStringLiteral(
                         "Diese alte Quellen-Aufgabe kann nicht fortgesetzt werden. Importiere eine lokale Datei "
                         "oder verwende ein Add-in."))));
    ended();
}

void ImportPipeline::endRun(const Job& job) {
    const QUuid id = job.id;
    const Job* now = m_tracks.find(id);
    const bool cancelled = m_queue.takeCancelled(id) || (now && now->state.kind == Job::State::cancelled);
    m_queue.forgetProgress(id);
    if (!now)
        AddInDownloadImport::discardAddInStaging(job);
    // Frees the slot, honours a retry asked for meanwhile and runs the pump.
    m_queue.importEnded(id, cancelled);
}

// ---------------------------------------------------------------- completion

QString ImportPipeline::linkDisplayTitle(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return link;
    QString text = url.host() + url.path();
    if (url.hasQuery())
        text += u'?' + url.query();
    if (text.size() > displayTitleLimit)
        text = text.left(displayTitleLimit) + QChar(0x2026);
    return text;
}

void ImportPipeline::finishJob(const QUuid& jobID, const Job::State& requested) {
    const std::optional<Job> found = m_tracks.job(jobID);
    if (!found)
        return;
    Job j = *found;
    j.state = m_queue.isCancelled(jobID) ? Job::State(Job::State::cancelled) : requested;
    if (j.isPlaceholder)
        j.title = linkDisplayTitle(j.url);

    bool newTitle = false;
    switch (j.state.kind) {
    case Job::State::done: {
        AddInDownloadImport::discardAddInStaging(j);
        if (j.url.startsWith(stagingRoot() + u'/') && j.outputPath)
            j.url = *j.outputPath;
        j.progress = 1.0;
        m_queue.countFinishedImport(false);
        const QString known = localizedText(QStringLiteral("War schon vorhanden"));
        newTitle = j.detail != known;
        QStringList parts;
        if (!newTitle)
            parts << known;
        else if (j.outputPath)
            parts << QFileInfo(*j.outputPath).fileName();
        else
            parts << localizedText(QStringLiteral("Gespeichert"));
        if (j.analysis) {
            const QString summary = j.analysis->summaryText();
            if (!summary.isEmpty())
                parts << summary;
        }
        j.detail = parts.join(QStringLiteral(" · "));
        break;
    }
    case Job::State::cancelled:
        // A postponed job goes back into the queue, behind the last job that waits or runs.
        if (m_queue.requeuePostponed(jobID, j))
            return;
        j.progress = 0;
        j.detail.clear();
        break;
    case Job::State::failed:
        j.progress = 0;
        j.detail = j.state.message;
        m_queue.countFinishedImport(true);
        break;
    default:
        break;
    }

    m_queue.forgetProgress(jobID);
    m_tracks.updateJob(jobID, [&](Job& stored) { stored = j; });

    if (newTitle && j.state.kind == Job::State::done && m_services.recordDownload) {
        const double seconds = j.duration && *j.duration > 0 ? *j.duration : 0;
        m_services.recordDownload(10, seconds, j.analysis && j.analysis->bpm.has_value());
    }
    if (j.state.kind == Job::State::done) {
        m_tracks.syncReferencePlaylists();
        if (m_services.confirm)
            m_services.confirm();
    }

    if (m_queue.takeLiveRequest(jobID) || m_queue.takeLiveJob(jobID)) {
        if (j.state.kind == Job::State::done) {
            const std::optional<Job> stored = m_tracks.job(jobID);
            if (stored && hasPlayableOutput(*stored)) {
                m_pulse.announceReady({jobID, stored->title, ++m_readySerial});
                m_deckAnalysisQueue.push_back(jobID);
                runNextDeckAnalysis();
            }
        } else if (j.state.kind == Job::State::failed) {
            m_pulse.announceFailure(j.state.message);
        }
    }
    m_queue.startQueuedJobs();
}

bool ImportPipeline::shouldPublishProgress(const QUuid& jobID, bool final) {
    return m_queue.shouldPublishProgress(jobID, final);
}

void ImportPipeline::takeOverLiveRequest(const QUuid& placeholder, const std::vector<QUuid>& jobs) {
    m_queue.replaceLiveRequest(placeholder, jobs);
    schedulePulse();
}

// ---------------------------------------------------------------- deck analysis

bool ImportPipeline::deckAnalysisRunning() const {
    return m_deckAnalysisRunning;
}

void ImportPipeline::runNextDeckAnalysis() {
    while (!m_deckAnalysisRunning && !m_deckAnalysisQueue.empty()) {
        const QUuid id = m_deckAnalysisQueue.front();
        m_deckAnalysisQueue.erase(m_deckAnalysisQueue.begin());
        const std::optional<Job> track = m_tracks.job(id);
        if (!track || track->fileMissing || !track->outputPath)
            continue;
        if (!m_services.analyzeForDecks)
            continue;
        m_deckAnalysisRunning = true;
        const std::optional<double> known = track->analysis ? track->analysis->bpm : std::nullopt;
        // Never in the way of the interface or the audio.
        m_work.run(
            BackgroundWork::Priority::idle,
            [analyze = m_services.analyzeForDecks, id, file = *track->outputPath, known] { analyze(id, file, known); },
            this, [this] {
                m_deckAnalysisRunning = false;
                runNextDeckAnalysis();
            });
    }
}

// ---------------------------------------------------------------- summaries

void ImportPipeline::refreshRun() {
    ImportRun::Inputs inputs;
    inputs.completedSinceIdle = m_queue.completedSinceIdle();
    inputs.failedSinceIdle = m_queue.failedSinceIdle();
    inputs.counts = m_tracks.counts();
    inputs.paused = m_queue.paused();
    inputs.runStarted = m_queue.runStarted();
    m_run.setState(ImportRun::compute(inputs, m_tracks.jobs(), Date::now()));
}

// One refresh pending at a time.
void ImportPipeline::schedulePulse() {
    if (!m_pulseRefresh.isActive())
        m_pulseRefresh.start(pulseDelayMs);
}

void ImportPipeline::refreshPulse() {
    m_pulse.setState(ImportPulse::compute(m_tracks.jobs(), m_queue.liveRequests(), m_queue.liveJobs(), m_pulse.state()));
}

// ---------------------------------------------------------------- shared steps

ImportPipeline::IdentityAndTags ImportPipeline::identityAndTagsOfFile(const QString& path) {
    if (QFileInfo(path).suffix().toLower() != QLatin1StringView("mp3"))
        return {};
    IdentityAndTags out;
    if (auto identity = computeAudioIdentity(path))
        out.first = *identity;
    if (auto document = MP3Tags::read(path))
        out.second = document->values;
    return out;
}

void ImportPipeline::readIdentityAndTags(const QString& file, std::function<void(IdentityAndTags)> done) {
    inBackground<IdentityAndTags>([file] { return identityAndTagsOfFile(file); })
        .then(this, [done = std::move(done)](const IdentityAndTags& value) { done(value); });
}

void ImportPipeline::detectKey(const QString& ffmpeg, const QString& file, const QUuid& jobID,
                               std::function<void(std::optional<int>)> done) {
    m_queue.checkpoint(jobID, [this, ffmpeg, file, jobID, done = std::move(done)](bool goOn) mutable {
        if (!goOn || !m_services.detectKey) {
            done(std::nullopt);
            return;
        }
        auto streamer = ProcessStreamer::create(m_work);
        m_queue.registerRunner(streamer, jobID);
        m_services.detectKey(ffmpeg, file, streamer)
            .then(this, [this, jobID, streamer, done = std::move(done)](std::optional<int> key) {
                m_queue.releaseRunner(streamer, jobID);
                done(key);
            });
    });
}

}  // namespace marovelle
