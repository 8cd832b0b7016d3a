// Dispatch and completion of import jobs, the progress gate, the deck analysis queue and
// the run and pulse summaries.

#include "library/import/ImportPipeline.h"
#include "library/import/AddInDownloadImport.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "text/TextLookup.h"
#include "library/analysis/AudioIdentityComputation.h"
#include "library/formats/Id3Tags.h"
#include "library/model/Coding.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/process/BackgroundThrottle.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/process/ToolDiscovery.h"

namespace marovelle {

namespace {

constexpr int pulseDelayMs = 250;
constexpr qsizetype displayTitleLimit = 70;

bool isOpen(const Job& job) {
    const auto kind = job.state.kind;
    return kind == Job::State::queued || kind == Job::State::resolving || kind == Job::State::downloading ||
           kind == Job::State::converting;
}

bool hasPlayableOutput(const Job& job) {
    return job.state.kind == Job::State::done && !job.fileMissing && job.outputPath &&
           Job::playableExtensions().contains(QFileInfo(*job.outputPath).suffix().toLower());
}

QString stagingRoot() {
    return QDir(AppSettings::dataFolder()).filePath(QStringLiteral("AddInImports"));
}

}  // namespace

// ---------------------------------------------------------------- set-up

ImportPipeline::ImportPipeline(LibraryManager& store, AppSettings& settings, Services services, QObject* parent)
    : QObject(parent), m_store(store), m_settings(settings), m_services(std::move(services)) {
    if (!m_services.findTool)
        m_services.findTool = [](const QString& name) { return findExecutable(name); };
    if (!m_services.readTrackInfo) {
        m_services.readTrackInfo = [](const QString& file, const QString& cover, const QUuid& track) {
            return TrackInfoReader::installed().read(file, cover, track);
        };
    }
    if (!m_services.preparationForIdentity) {
        m_services.preparationForIdentity = [store = &m_store](const AudioIdentity& identity) {
            return store->sharedPreparation(identity);
        };
    }

    // Placeholders of links run through the add-in download import unless the caller brings its own.
    if (!m_services.importThroughAddIn) {
        AddInDownloadImport::Pipeline steps;
        steps.finishJob = [this](const QUuid& id, const Job::State& state) { finishJob(id, state); };
        steps.shouldPublishProgress = [this](const QUuid& id, bool force) { return shouldPublishProgress(id, force); };
        steps.isCancelled = [this](const QUuid& id) { return isCancelled(id); };
        steps.addLiveRequest = [this](const QUuid& id) { m_store.m_liveRequests.insert(id); };
        steps.replaceLiveRequest = [this](const QUuid& placeholder, const std::vector<QUuid>& jobs) {
            takeOverLiveRequest(placeholder, jobs);
        };
        auto* addIns = new AddInDownloadImport(m_store, AddInManager::shared(), std::move(steps), this);
        m_services.importThroughAddIn = [addIns](const Job& placeholder, bool live, Done ended) {
            addIns->importThroughAddIn(placeholder, placeholder.url, live).then(addIns, [ended] { ended(); });
        };
    }

    // The run summary follows the store's counters once its change handling is through.
    m_runRefresh.setSingleShot(true);
    m_runRefresh.setInterval(0);
    connect(&m_runRefresh, &QTimer::timeout, this, &ImportPipeline::refreshRun);
    const auto changed = [this] {
        m_runRefresh.start();
        if (!m_store.m_liveRequests.isEmpty() || !m_store.m_liveJobs.isEmpty() || m_pulse.state().active >= 1)
            schedulePulse();
    };
    connect(&m_store, &LibraryManager::jobsChanged, this, changed);
    connect(&m_store, &LibraryManager::countsChanged, this, [this] { m_runRefresh.start(); });
    connect(&m_store, &LibraryManager::queuePausedChanged, this, [this] { m_runRefresh.start(); });

    m_store.hooks().runImport = [this](const QUuid& id) { runJob(id); };
    refreshRun();
}

ImportPipeline::~ImportPipeline() {
    // As the store's child it goes while the store itself is being torn down.
    if (parent() != &m_store)
        m_store.hooks().runImport = nullptr;
}

bool ImportPipeline::throttled() {
    return backgroundThrottled.load(std::memory_order_relaxed);
}

void ImportPipeline::lowerPriority(bool idle) {
    if (idle) {
        // An unprivileged thread never leaves idle scheduling: such threads are never reused.
        const sched_param parameters{};
        ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &parameters);
    }
}

bool ImportPipeline::isCancelled(const QUuid& jobID) const {
    return m_store.m_cancelledIDs.contains(jobID);
}

QString ImportPipeline::scratchFolder(const QUuid& jobID) {
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Marovelle/") + coding::uuidText(jobID));
}

// ---------------------------------------------------------------- dispatch

void ImportPipeline::runJob(const QUuid& jobID) {
    const std::optional<Job> job = m_store.job(jobID);
    if (!job) {
        m_store.importEnded(jobID, true);
        return;
    }
    const Done ended = [this, started = *job] { endRun(started); };
    if (job->isPlaceholder) {
        const bool live = m_store.m_liveRequests.contains(jobID);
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
    const std::optional<Job> now = m_store.job(id);
    const bool cancelled = m_store.m_cancelledIDs.remove(id) || (now && now->state.kind == Job::State::cancelled);
    m_store.m_progressStamp.remove(id);
    if (!now)
        LibraryManager::discardAddInStaging(job);
    // Frees the slot, honours a retry asked for meanwhile and runs the pump.
    m_store.importEnded(id, cancelled);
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
    const std::optional<Job> found = m_store.job(jobID);
    if (!found)
        return;
    Job j = *found;
    j.state = m_store.m_cancelledIDs.contains(jobID) ? Job::State(Job::State::cancelled) : requested;
    if (j.isPlaceholder)
        j.title = linkDisplayTitle(j.url);

    bool newTitle = false;
    switch (j.state.kind) {
    case Job::State::done: {
        LibraryManager::discardAddInStaging(j);
        if (j.url.startsWith(stagingRoot() + u'/') && j.outputPath)
            j.url = *j.outputPath;
        j.progress = 1.0;
        m_store.countFinishedImport(false);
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
        if (m_store.m_postponed.remove(jobID)) {
            // Back into the queue, behind the last job that waits or runs.
            j.state = Job::State::queued;
            j.progress = 0;
            j.detail.clear();
            m_store.m_progressStamp.remove(jobID);
            JobList::Draft copy(m_store.jobs());
            const auto at = std::ranges::find_if(copy, [&](const Job& x) { return x.id == jobID; });
            const size_t old = size_t(at - copy.begin());
            copy.erase(old);
            size_t insert = std::min(old, copy.size());
            for (size_t i = copy.size(); i > 0; --i) {
                if (isOpen(copy[i - 1])) {
                    insert = i;
                    break;
                }
            }
            copy.insert(insert, std::move(j));
            m_store.setJobs(std::move(copy).finish());
            return;
        }
        j.progress = 0;
        j.detail.clear();
        break;
    case Job::State::failed:
        j.progress = 0;
        j.detail = j.state.message;
        m_store.countFinishedImport(true);
        break;
    default:
        break;
    }

    m_store.m_progressStamp.remove(jobID);
    m_store.updateJob(jobID, [&](Job& stored) { stored = j; });

    if (newTitle && j.state.kind == Job::State::done && m_services.recordDownload) {
        const double seconds = j.duration && *j.duration > 0 ? *j.duration : 0;
        m_services.recordDownload(10, seconds, j.analysis && j.analysis->bpm.has_value());
    }
    if (j.state.kind == Job::State::done) {
        m_store.syncReferencePlaylists();
        if (m_services.confirm)
            m_services.confirm();
    }

    const bool wasRequest = m_store.m_liveRequests.remove(jobID);
    const bool wasLive = wasRequest || m_store.m_liveJobs.remove(jobID);
    if (wasLive) {
        if (j.state.kind == Job::State::done) {
            const std::optional<Job> stored = m_store.job(jobID);
            if (stored && hasPlayableOutput(*stored)) {
                ++m_store.m_readySerial;
                m_pulse.announceReady({jobID, stored->title, m_store.m_readySerial});
                m_store.m_deckAnalysisQueue.push_back(jobID);
                runNextDeckAnalysis();
            }
        } else if (j.state.kind == Job::State::failed) {
            m_pulse.announceFailure(j.state.message);
        }
    }
    m_store.startQueuedJobs();
}

bool ImportPipeline::shouldPublishProgress(const QUuid& jobID, bool final) {
    const Date now = Date::now();
    if (!final) {
        const auto last = m_store.m_progressStamp.constFind(jobID);
        const double gap = m_store.liveMode() ? 0.5 : 0.2;
        if (last != m_store.m_progressStamp.cend() &&
            now.secondsSinceReferenceDate - last->secondsSinceReferenceDate < gap)
            return false;
    }
    m_store.m_progressStamp.insert(jobID, now);
    return true;
}

void ImportPipeline::takeOverLiveRequest(const QUuid& placeholder, const std::vector<QUuid>& jobs) {
    for (const QUuid& id : jobs)
        m_store.m_liveJobs.insert(id);
    m_store.m_liveRequests.remove(placeholder);
    schedulePulse();
}

// ---------------------------------------------------------------- deck analysis

bool ImportPipeline::deckAnalysisRunning() const {
    return m_store.m_deckAnalysisRunning;
}

void ImportPipeline::runNextDeckAnalysis() {
    while (!m_store.m_deckAnalysisRunning && !m_store.m_deckAnalysisQueue.empty()) {
        const QUuid id = m_store.m_deckAnalysisQueue.front();
        m_store.m_deckAnalysisQueue.erase(m_store.m_deckAnalysisQueue.begin());
        const std::optional<Job> track = m_store.job(id);
        if (!track || track->fileMissing || !track->outputPath)
            continue;
        if (!m_services.analyzeForDecks)
            continue;
        m_store.m_deckAnalysisRunning = true;
        const std::optional<double> known = track->analysis ? track->analysis->bpm : std::nullopt;
        QPointer<ImportPipeline> self(this);
        std::thread([self, analyze = m_services.analyzeForDecks, id, file = *track->outputPath, known] {
            // Background work: never in the way of the interface or the audio.
            ::setpriority(PRIO_PROCESS, ::gettid(), 10);
            analyze(id, file, known);
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (!self)
                        return;
                    self->m_store.m_deckAnalysisRunning = false;
                    self->runNextDeckAnalysis();
                },
                Qt::QueuedConnection);
        }).detach();
    }
}

// ---------------------------------------------------------------- summaries

void ImportPipeline::refreshRun() {
    ImportRun::Inputs inputs;
    inputs.completedSinceIdle = m_store.m_completedSinceIdle;
    inputs.failedSinceIdle = m_store.m_failedSinceIdle;
    inputs.counts = m_store.counts();
    inputs.paused = m_store.queuePaused();
    inputs.runStarted = m_store.runStarted();
    m_run.setState(ImportRun::compute(inputs, m_store.jobs(), Date::now()));
}

void ImportPipeline::schedulePulse() {
    if (m_store.m_pulseScheduled)
        return;
    m_store.m_pulseScheduled = true;
    QTimer::singleShot(pulseDelayMs, this, &ImportPipeline::refreshPulse);
}

void ImportPipeline::refreshPulse() {
    m_store.m_pulseScheduled = false;
    m_pulse.setState(ImportPulse::compute(m_store.jobs(), m_store.m_liveRequests, m_store.m_liveJobs, m_pulse.state()));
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
    m_store.checkpoint(jobID, [this, ffmpeg, file, jobID, done = std::move(done)](bool goOn) mutable {
        if (!goOn || !m_services.detectKey) {
            done(std::nullopt);
            return;
        }
        auto streamer = ProcessStreamer::create();
        m_store.registerRunner(streamer, jobID);
        m_services.detectKey(ffmpeg, file, streamer)
            .then(this, [this, jobID, streamer, done = std::move(done)](std::optional<int> key) {
                const auto runner = m_store.m_runners.find(jobID);
                if (runner != m_store.m_runners.end() && runner->second == streamer)
                    m_store.m_runners.erase(runner);
                done(key);
            });
    });
}

}  // namespace marovelle
