// The background analysis: the pass that picks the next track, the explicit start, and
// the two kinds of step (key and tempo, then the beat grid). One step at a time; each step
// runs the pass again when it ends, so the steps walk the library one track at a time.

#include <QFutureWatcher>
#include <QPointer>

#include <cmath>

#include "library/analysis/FfmpegAnalysisPass.h"
#include "library/model/Coding.h"
#include "library/store/AnalysisScheduler.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/process/ToolDiscovery.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

namespace {

// Delivers the future's value on the context's thread once it finished; none when it was
// cancelled or gave nothing. Nothing is delivered after the context is gone.
template <typename T, typename Done>
void whenFinished(QObject* context, const QFuture<std::optional<T>>& future, Done done) {
    auto* watcher = new QFutureWatcher<std::optional<T>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        const QFuture<std::optional<T>> f = watcher->future();
        watcher->deleteLater();
        done(!f.isCanceled() && f.resultCount() > 0 ? f.result() : std::optional<T>());
    });
    watcher->setFuture(future);
}

bool isAnalysable(const TrackFacts& track) {
    return track.kind == Job::State::done && !track.fileMissing && track.hasOutputPath;
}

// No grid, or an automatic grid of an older detection.
bool needsGrid(const TrackFacts::Grid& grid) {
    if (!grid.offset)
        return true;
    return grid.manual != true && grid.version != AnalysisScheduler::currentGridAnalysisVersion;
}

// An analysis tempo of half or double what the grid found is taken from the grid.
bool isOctaveError(double stored, double detected) {
    if (!(stored > 0) || !(detected > 0))
        return false;
    const double ratio = detected / stored;
    return std::abs(ratio - 2) < 0.03 || std::abs(ratio - 0.5) < 0.008;
}

}  // namespace

AnalysisScheduler::AnalysisScheduler(TrackList& tracks, DJMemoryAccounts& memory, BackgroundWork& work, Clock& clock,
                                     bool automaticallyStart, const LibraryCounts& counts,
                                     std::function<bool()> liveMode, QObject* parent)
    : QObject(parent),
      m_tracks(tracks),
      m_memory(memory),
      m_work(work),
      m_clock(clock),
      m_automaticallyStart(automaticallyStart),
      m_counts(counts),
      m_liveMode(std::move(liveMode)) {}

// ---------------------------------------------------------------- switches

void AnalysisScheduler::setAnalyzing(bool analyzing) {
    if (m_analyzing == analyzing)
        return;
    m_analyzing = analyzing;
    emit analyzingChanged();
}

void AnalysisScheduler::setPaused(bool paused) {
    if (m_paused != paused) {
        m_paused = paused;
        emit pausedChanged();
    }
    if (!paused)
        continueAnalysis();
}

std::optional<QString> AnalysisScheduler::analysisTool() const {
    if (m_tools.findFFmpeg)
        return m_tools.findFFmpeg();
    return findExecutable(QStringLiteral("ffmpeg"));
}

bool AnalysisScheduler::preparationAllowed() const {
    return !m_tools.allowsPreparation || m_tools.allowsPreparation();
}

// ---------------------------------------------------------------- the pass

void AnalysisScheduler::continueAnalysis() {
    // The running step calls the pass again when it ends.
    if (m_stepRunning)
        return;
    std::optional<QString> ffmpeg;
    if (!m_automaticallyStart || m_paused || !(ffmpeg = analysisTool()) || !preparationAllowed()) {
        setAnalyzing(false);
        return;
    }

    // The walks read the tracks' facts; a track is read only when its step starts.
    const QPointer<AnalysisScheduler> self(this);
    const std::vector<TrackFacts>& facts = m_tracks.facts();
    for (size_t i = 0; i < facts.size(); ++i) {
        const TrackFacts& f = facts[i];
        if (!isAnalysable(f) || (f.hasKey && f.hasBPM) || m_analysisTried.contains(f.id))
            continue;
        const Job& j = m_tracks.jobs()[i];
        m_stepRunning = true;
        setAnalyzing(true);
        m_analysisTried.insert(j.id);
        const bool tempoNeeded = !j.analysis || !j.analysis->bpm;
        m_clock.after(0, [self, tool = *ffmpeg, file = *j.outputPath, tempoNeeded, track = j] {
            if (self)
                self->runKeyTempoStep(tool, file, tempoNeeded, track);
        });
        return;
    }

    // The grid goes into the active account's preparation.
    const QString account = m_memory.activeAccountKey();
    for (size_t i = 0; i < facts.size(); ++i) {
        const TrackFacts& f = facts[i];
        if (!isAnalysable(f) || !f.hasBPM || !needsGrid(m_memory.gridOf(f, m_tracks.jobs()[i], account)) ||
            m_gridTried.contains(f.id))
            continue;
        const Job& j = m_tracks.jobs()[i];
        m_stepRunning = true;
        setAnalyzing(true);
        m_gridTried.insert(j.id);
        m_clock.after(0, [self, file = *j.outputPath, hint = *j.analysis->bpm, account, track = j] {
            if (self)
                self->runGridStep(file, hint, account, track);
        });
        return;
    }

    setAnalyzing(false);
}

AnalysisScheduler::StartResult AnalysisScheduler::startAnalysis() {
    if (m_counts.needsAnalysis < 1)
        return StartResult::nothingToAnalyze;
    if (!m_automaticallyStart)
        return StartResult::unavailable;
    if (m_paused || m_liveMode())
        return StartResult::blockedByLive;
    if (!preparationAllowed())
        return StartResult::systemBusy;
    if (!analysisTool())
        return StartResult::toolMissing;
    if (m_analyzing)
        return StartResult::running;
    // Tracks tried earlier in this run are tried again.
    forgetTried();
    continueAnalysis();
    return m_analyzing ? StartResult::running : StartResult::nothingToAnalyze;
}

void AnalysisScheduler::forgetTried() {
    m_analysisTried.clear();
    m_gridTried.clear();
}

AnalysisScheduler::~AnalysisScheduler() {
    // A step's tools end with the store.
    for (const auto& runner : m_runners)
        runner->cancel();
}

void AnalysisScheduler::endStep(int pauseMs) {
    m_stepRunning = false;
    m_runners.clear();
    m_clock.after(pauseMs, [self = QPointer<AnalysisScheduler>(this)] {
        if (self)
            self->continueAnalysis();
    });
}

// ---------------------------------------------------------------- steps

void AnalysisScheduler::runKeyTempoStep(const QString& ffmpeg, const QString& file, bool tempoNeeded, const Job& track) {
    // Runners of their own: the import queue's pause does not reach the analysis.
    const auto keyRunner = ProcessStreamer::create(m_work);
    const auto tempoRunner = ProcessStreamer::create(m_work);
    m_runners = {keyRunner, tempoRunner};
    QFuture<std::optional<int>> key = m_tools.detectKey ? m_tools.detectKey(ffmpeg, file, keyRunner)
                                                        : QtFuture::makeReadyFuture(std::optional<int>());
    QFuture<std::optional<double>> tempo;
    if (!tempoNeeded)
        tempo = QtFuture::makeReadyFuture(std::optional<double>());
    else if (m_tools.estimateTempo)
        tempo = m_tools.estimateTempo(ffmpeg, file, tempoRunner);
    else
        tempo = fileTempo(ffmpeg, file, tempoRunner);

    const QUuid id = track.id;
    whenFinished(this, key, [this, tempo, id, file](std::optional<int> foundKey) {
        whenFinished(this, tempo, [this, id, file, foundKey](std::optional<double> foundTempo) {
            m_tracks.update(id, [&](Job& j) {
                // Results of a file the track no longer plays belong to no one.
                if (j.outputPath != file)
                    return;
                AudioAnalysis::fillKeyAndTempo(j.analysis, foundKey ? std::optional<qint64>(*foundKey) : std::nullopt,
                                               foundTempo);
            });
            endStep(keyTempoPauseMs);
        });
    });
}

void AnalysisScheduler::runGridStep(const QString& file, double tempoHint, const QString& account, const Job& track) {
    auto detect = m_tools.detectGrid;
    if (!detect)
        detect = [](const QString& path, double hint) { return BeatGrid::detectInFile(path, hint); };
    const QFuture<std::optional<BeatGrid::Result>> result =
        m_work.run(BackgroundWork::Priority::background,
                   [detect = std::move(detect), file, tempoHint] { return detect(file, tempoHint); });

    const QUuid id = track.id;
    whenFinished(this, result, [this, id, file, account](std::optional<BeatGrid::Result> grid) {
        const Job* current = m_tracks.find(id);
        // Nothing goes into another account than the one the step began for, nor onto
        // a track that is gone or plays another file now.
        if (grid && m_memory.activeAccountKey() == account && current && current->outputPath == file) {
            DJMemory memory = m_memory.djMemory(id).value_or(DJMemory{});
            bool store = false;
            if (!memory.gridOffset) {
                store = true;
            } else if (memory.gridIsManual != true && memory.gridAnalysisVersion != currentGridAnalysisVersion) {
                if (memory.bpm && !memory.gridBackup)
                    memory.gridBackup = DJMemory::GridBackup{*memory.gridOffset, *memory.bpm};
                store = true;
            }
            if (store) {
                memory.gridOffset = grid->firstBeat;
                memory.gridIsManual = false;
                memory.bpm = grid->bpm;
                memory.gridConfidence = grid->confidence;
                memory.gridDownbeatConfidence = grid->downbeatConfidence;
                memory.gridAnalysisVersion = currentGridAnalysisVersion;
                m_memory.setDJMemory(memory, id);
            }
            const double detected = grid->bpm;
            m_tracks.update(id, [&](Job& j) {
                if (j.analysis && j.analysis->bpm && isOctaveError(*j.analysis->bpm, detected))
                    j.analysis->bpm = detected;
            });
        }
        endStep(gridPauseMs);
    });
}

}  // namespace marovelle
