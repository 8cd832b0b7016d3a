#pragma once

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "library/analysis/BeatGrid.h"
#include "library/model/Job.h"
#include "library/model/LibraryCounts.h"
#include "library/store/DJMemoryAccounts.h"
#include "library/store/TrackList.h"
#include "platform/work/ClockTimer.h"

namespace marovelle {

class BackgroundWork;
class ProcessStreamer;

// The background analysis of finished tracks: a pass that picks the next track lacking key or
// tempo, then the next lacking a current beat grid in the active account's preparation, and
// runs one step for it. One step at a time; each step runs the pass again when it ends, so the
// steps walk the library one track at a time. Main thread; the steps' work runs as background
// work, their pauses on the clock.
class AnalysisScheduler : public QObject {
    Q_OBJECT
public:
    enum class StartResult { running, blockedByLive, systemBusy, toolMissing, unavailable, nothingToAnalyze };

    // What the steps run and what decides whether they may. An empty entry uses the built-in
    // one; the application puts in what lives in layers above the store.
    struct Tools {
        // The ffmpeg executable; empty: looked up afresh at every use.
        std::function<std::optional<QString>()> findFFmpeg;
        // The performance governor's verdict on background preparation; empty: allowed.
        std::function<bool()> allowsPreparation;
        // Key number 0-23 of a file; empty: no key.
        std::function<QFuture<std::optional<int>>(const QString& ffmpeg, const QString& file,
                                                  std::shared_ptr<ProcessStreamer> runner)>
            detectKey;
        // Tempo of a file; empty: the import's tempo estimate over a fresh decode.
        std::function<QFuture<std::optional<double>>(const QString& ffmpeg, const QString& file,
                                                     std::shared_ptr<ProcessStreamer> runner)>
            estimateTempo;
        // Beat grid of a file's start; called off the main thread. Empty: BeatGrid::detectInFile.
        std::function<std::optional<BeatGrid::Result>(const QString& file, double tempoHint)> detectGrid;
    };

    // Grids of this detection are not analysed again.
    static constexpr int currentGridAnalysisVersion = 4;
    // The rest after each kind of step before the pass runs again.
    static constexpr int keyTempoPauseMs = 150;
    static constexpr int gridPauseMs = 400;

    // `automaticallyStart` false: the pass never starts a step. `counts` and `liveMode` are the
    // store's, read at each start.
    AnalysisScheduler(TrackList& tracks, DJMemoryAccounts& memory, BackgroundWork& work, Clock& clock,
                      bool automaticallyStart, const LibraryCounts& counts, std::function<bool()> liveMode,
                      QObject* parent = nullptr);
    ~AnalysisScheduler() override;

    Tools& tools() { return m_tools; }
    bool analyzing() const { return m_analyzing; }
    bool paused() const { return m_paused; }
    // Clearing it runs the pass at once.
    void setPaused(bool paused);

    // The pass: starts the next step unless one runs, the analysis is paused or not allowed.
    void continueAnalysis();
    // The explicit start: tracks tried earlier in this run are tried again.
    StartResult startAnalysis();
    // Tracks tried in this run are tried again at the next pass (a restored library).
    void forgetTried();

    void runKeyTempoStep(const QString& ffmpeg, const QString& file, bool tempoNeeded, const Job& track);
    void runGridStep(const QString& file, double tempoHint, const QString& account, const Job& track);

signals:
    void analyzingChanged();
    void pausedChanged();

private:
    std::optional<QString> analysisTool() const;
    bool preparationAllowed() const;
    void setAnalyzing(bool analyzing);
    void endStep(int pauseMs);

    TrackList& m_tracks;
    DJMemoryAccounts& m_memory;
    BackgroundWork& m_work;
    Clock& m_clock;
    const bool m_automaticallyStart;
    const LibraryCounts& m_counts;
    std::function<bool()> m_liveMode;
    Tools m_tools;
    bool m_analyzing = false;
    bool m_paused = false;
    bool m_stepRunning = false;
    QSet<QUuid> m_analysisTried, m_gridTried;
    // The processes of the running key and tempo step.
    std::vector<std::shared_ptr<ProcessStreamer>> m_runners;
};

}  // namespace marovelle
