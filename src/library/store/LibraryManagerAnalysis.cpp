// The background analysis: the pass that picks the next track, the explicit start, and
// the two kinds of step (key and tempo, then the beat grid). One step at a time; each step
// runs the pass again when it ends, so the steps walk the library one track at a time.

#include <QFutureWatcher>
#include <QTimer>

#include <cmath>

#include "library/analysis/FfmpegAnalysisPass.h"
#include "library/model/Coding.h"
#include "library/store/LibraryManager.h"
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

bool isAnalysable(const Job& job) {
    return job.state.kind == Job::State::done && !job.fileMissing && job.outputPath.has_value();
}

bool lacksKeyOrTempo(const Job& job) {
    return !job.analysis || !job.analysis->key || !job.analysis->bpm;
}

// A memory without a grid, or with an automatic grid of an older detection.
bool needsGrid(const DJMemory* memory) {
    if (!memory || !memory->gridOffset)
        return true;
    return memory->gridIsManual != true && memory->gridAnalysisVersion != LibraryManager::currentGridAnalysisVersion;
}

// An analysis tempo of half or double what the grid found is taken from the grid.
bool isOctaveError(double stored, double detected) {
    if (!(stored > 0) || !(detected > 0))
        return false;
    const double ratio = detected / stored;
    return std::abs(ratio - 2) < 0.03 || std::abs(ratio - 0.5) < 0.008;
}

}  // namespace

// ---------------------------------------------------------------- switches

void LibraryManager::setAnalyzing(bool analyzing) {
    if (m_analyzing == analyzing)
        return;
    m_analyzing = analyzing;
    emit analyzingChanged();
}

void LibraryManager::setAnalysisPaused(bool paused) {
    if (m_analysisPaused != paused) {
        m_analysisPaused = paused;
        emit analysisPausedChanged();
    }
    if (!paused)
        continueAnalysis();
}

std::optional<QString> LibraryManager::analysisTool() const {
    if (m_analysisTools.findFFmpeg)
        return m_analysisTools.findFFmpeg();
    return findExecutable(QStringLiteral("ffmpeg"));
}

bool LibraryManager::preparationAllowed() const {
    return !m_analysisTools.allowsPreparation || m_analysisTools.allowsPreparation();
}

// ---------------------------------------------------------------- the pass

void LibraryManager::continueAnalysis() {
    // The running step calls the pass again when it ends.
    if (m_analysisStepRunning)
        return;
    std::optional<QString> ffmpeg;
    if (!m_automaticallyStart || m_analysisPaused || !(ffmpeg = analysisTool()) || !preparationAllowed()) {
        setAnalyzing(false);
        return;
    }

    for (const Job& j : jobs()) {
        if (!isAnalysable(j) || !lacksKeyOrTempo(j) || m_analysisTried.contains(j.id))
            continue;
        m_analysisStepRunning = true;
        setAnalyzing(true);
        m_analysisTried.insert(j.id);
        const bool tempoNeeded = !j.analysis || !j.analysis->bpm;
        QTimer::singleShot(0, this, [this, tool = *ffmpeg, file = *j.outputPath, tempoNeeded, track = j] {
            runKeyTempoStep(tool, file, tempoNeeded, track);
        });
        return;
    }

    // The grid goes into the active account's preparation; read it without copying tracks.
    const QString account = activeAccountKey();
    const bool local = account == QLatin1StringView("local");
    const auto accountIt = local ? m_preparationAccounts.end() : m_preparationAccounts.find(account);
    const auto memoryOf = [&](const Job& j) -> const DJMemory* {
        if (local) {
            const auto pending = m_pendingMemory.constFind(j.id);
            if (pending != m_pendingMemory.cend())
                return pending->has_value() ? &**pending : nullptr;
            return j.dj ? &*j.dj : nullptr;
        }
        if (accountIt == m_preparationAccounts.end())
            return nullptr;
        auto it = accountIt->second.find(preparationKey(j));
        if (it == accountIt->second.end())
            it = accountIt->second.find(QStringLiteral("job:") + coding::uuidText(j.id));
        return it == accountIt->second.end() ? nullptr : &it->second.memory;
    };
    for (const Job& j : jobs()) {
        if (!isAnalysable(j) || !j.analysis || !j.analysis->bpm || m_gridTried.contains(j.id))
            continue;
        if (!needsGrid(memoryOf(j)))
            continue;
        m_analysisStepRunning = true;
        setAnalyzing(true);
        m_gridTried.insert(j.id);
        QTimer::singleShot(0, this, [this, file = *j.outputPath, hint = *j.analysis->bpm, account, track = j] {
            runGridStep(file, hint, account, track);
        });
        return;
    }

    setAnalyzing(false);
}

LibraryManager::AnalysisStartResult LibraryManager::startAnalysis() {
    if (m_counts.needsAnalysis < 1)
        return AnalysisStartResult::nothingToAnalyze;
    if (!m_automaticallyStart)
        return AnalysisStartResult::unavailable;
    if (m_analysisPaused || m_liveMode)
        return AnalysisStartResult::blockedByLive;
    if (!preparationAllowed())
        return AnalysisStartResult::systemBusy;
    if (!analysisTool())
        return AnalysisStartResult::toolMissing;
    if (m_analyzing)
        return AnalysisStartResult::running;
    // Tracks tried earlier in this run are tried again.
    m_analysisTried.clear();
    m_gridTried.clear();
    continueAnalysis();
    return m_analyzing ? AnalysisStartResult::running : AnalysisStartResult::nothingToAnalyze;
}

void LibraryManager::endAnalysisStep(int pauseMs) {
    m_analysisStepRunning = false;
    QTimer::singleShot(pauseMs, this, &LibraryManager::continueAnalysis);
}

// ---------------------------------------------------------------- steps

void LibraryManager::runKeyTempoStep(const QString& ffmpeg, const QString& file, bool tempoNeeded, const Job& track) {
    // Runners of their own: the import queue's pause does not reach the analysis.
    QFuture<std::optional<int>> key = m_analysisTools.detectKey
                                          ? m_analysisTools.detectKey(ffmpeg, file, ProcessStreamer::create(m_work))
                                          : QtFuture::makeReadyFuture(std::optional<int>());
    QFuture<std::optional<double>> tempo;
    if (!tempoNeeded)
        tempo = QtFuture::makeReadyFuture(std::optional<double>());
    else if (m_analysisTools.estimateTempo)
        tempo = m_analysisTools.estimateTempo(ffmpeg, file, ProcessStreamer::create(m_work));
    else
        tempo = fileTempo(ffmpeg, file, ProcessStreamer::create(m_work));

    const QUuid id = track.id;
    whenFinished(this, key, [this, tempo, id, file](std::optional<int> foundKey) {
        whenFinished(this, tempo, [this, id, file, foundKey](std::optional<double> foundTempo) {
            updateJob(id, [&](Job& j) {
                // Results of a file the track no longer plays belong to no one.
                if (j.outputPath != file)
                    return;
                AudioAnalysis::fillKeyAndTempo(j.analysis, foundKey ? std::optional<qint64>(*foundKey) : std::nullopt,
                                               foundTempo);
            });
            endAnalysisStep(150);
        });
    });
}

void LibraryManager::runGridStep(const QString& file, double tempoHint, const QString& account, const Job& track) {
    auto detect = m_analysisTools.detectGrid;
    if (!detect)
        detect = [](const QString& path, double hint) { return BeatGrid::detectInFile(path, hint); };
    const QFuture<std::optional<BeatGrid::Result>> result =
        m_work.run(BackgroundWork::Priority::background,
                   [detect = std::move(detect), file, tempoHint] { return detect(file, tempoHint); });

    const QUuid id = track.id;
    whenFinished(this, result, [this, id, file, account](std::optional<BeatGrid::Result> grid) {
        const auto current = job(id);
        // Nothing goes into another account than the one the step began for, nor onto
        // a track that is gone or plays another file now.
        if (grid && activeAccountKey() == account && current && current->outputPath == file) {
            DJMemory memory = djMemory(id).value_or(DJMemory{});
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
                setDJMemory(memory, id);
            }
            const double detected = grid->bpm;
            updateJob(id, [&](Job& j) {
                if (j.analysis && j.analysis->bpm && isOctaveError(*j.analysis->bpm, detected))
                    j.analysis->bpm = detected;
            });
        }
        endAnalysisStep(400);
    });
}

}  // namespace marovelle
