#include <QPromise>

#include <mutex>

#include "StoreFixture.h"

namespace marovelle::test {
namespace {

using StartResult = LibraryManager::AnalysisStartResult;

// What the fake detections answer and what they were asked. Shared with the grid
// detection's own thread, hence the lock and the shared ownership.
struct Detections {
    std::mutex lock;
    std::optional<int> key = 5;
    std::optional<double> tempo = 128;
    std::optional<BeatGrid::Result> grid = BeatGrid::Result{0.25, 128, 0.9, 0.6};
    std::vector<QString> keyFiles, tempoFiles, gridFiles;
    std::vector<double> gridHints;
    // Set: key detections wait for `releaseKey`; grid detections for `gridGate`.
    std::optional<QPromise<std::optional<int>>> heldKey;
    bool holdKey = false;
    std::atomic<bool> holdGrid{false};
};

class AnalysisTest : public StoreFixture {
protected:
    LibraryManager& openAnalysis(bool automaticallyStart = true) {
        store.reset();
        LibraryManager::Options options;
        options.libraryPath = path;
        options.automaticallyStart = automaticallyStart;
        options.hooks.signedInUser = [this] { return user; };
        options.clock = &clock;
        store = std::make_unique<LibraryManager>(settings, work, std::move(options));
        auto& tools = store->analysisTools();
        tools.findFFmpeg = [this] { return ffmpeg; };
        tools.allowsPreparation = [this] { return allowed; };
        tools.detectKey = [d = detections](const QString&, const QString& file, std::shared_ptr<ProcessStreamer>) {
            std::lock_guard guard(d->lock);
            d->keyFiles.push_back(file);
            if (d->holdKey) {
                d->heldKey.emplace();
                d->heldKey->start();
                return d->heldKey->future();
            }
            return QtFuture::makeReadyFuture(d->key);
        };
        tools.estimateTempo = [d = detections](const QString&, const QString& file, std::shared_ptr<ProcessStreamer>) {
            std::lock_guard guard(d->lock);
            d->tempoFiles.push_back(file);
            return QtFuture::makeReadyFuture(d->tempo);
        };
        tools.detectGrid = [d = detections](const QString& file, double hint) {
            while (d->holdGrid.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard guard(d->lock);
            d->gridFiles.push_back(file);
            d->gridHints.push_back(hint);
            return d->grid;
        };
        return *store;
    }
    // Waits for the detections; the rests between the steps pass on the clock meanwhile.
    bool until(const std::function<bool()>& condition, int ms = 10000) {
        return QTest::qWaitFor([&] {
            clock.advance(AnalysisScheduler::gridPauseMs);
            return condition();
        }, ms);
    }
    // Until the chain has found nothing more to do.
    bool settle(int ms = 10000) { return until([&] { return !store->analyzing(); }, ms); }
    void releaseKey(std::optional<int> key) {
        std::lock_guard guard(detections->lock);
        detections->heldKey->addResult(key);
        detections->heldKey->finish();
        detections->holdKey = false;
    }
    Job analysed(const QString& title, std::optional<double> bpm, std::optional<qint64> key = 7) {
        Job j = track(title);
        j.analysis = AudioAnalysis{};
        j.analysis->bpm = bpm;
        j.analysis->key = key;
        return j;
    }
    DJMemory grid(double offset, std::optional<bool> manual, std::optional<int> version, std::optional<double> bpm) {
        DJMemory m;
        m.gridOffset = offset;
        m.gridIsManual = manual;
        m.gridAnalysisVersion = version;
        m.bpm = bpm;
        return m;
    }
    size_t calls(std::vector<QString> Detections::*list) {
        std::lock_guard guard(detections->lock);
        return (detections.get()->*list).size();
    }

    std::shared_ptr<Detections> detections = std::make_shared<Detections>();
    std::optional<QString> ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
    bool allowed = true;
    std::optional<QUuid> user;
};

// ---------------------------------------------------------------- the chain

TEST_F(AnalysisTest, KeyAndTempoFirstThenGridsOneTrackAtATime) {
    auto& s = openAnalysis();
    const Job bare = track(QStringLiteral("bare"));
    const Job keyless = analysed(QStringLiteral("keyless"), 87, std::nullopt);
    const Job complete = analysed(QStringLiteral("complete"), 100);
    Job gone = track(QStringLiteral("gone"));
    gone.fileMissing = true;
    Job queued = track(QStringLiteral("queued"));
    queued.state = Job::State::queued;
    s.setJobs({bare, keyless, complete, gone, queued});
    EXPECT_TRUE(s.analyzing());
    ASSERT_TRUE(settle());

    EXPECT_EQ(detections->keyFiles, (std::vector<QString>{*bare.outputPath, *keyless.outputPath}));
    // The keyless track has a tempo: only its key is detected.
    EXPECT_EQ(detections->tempoFiles, (std::vector<QString>{*bare.outputPath}));
    EXPECT_EQ(detections->gridFiles,
              (std::vector<QString>{*bare.outputPath, *keyless.outputPath, *complete.outputPath}));
    EXPECT_EQ(detections->gridHints, (std::vector<double>{128, 87, 100}));

    AudioAnalysis expected;
    expected.bpm = 128;
    expected.key = 5;
    EXPECT_EQ(s.job(bare.id)->analysis, expected);
    EXPECT_EQ(s.job(keyless.id)->analysis->bpm, 87);
    EXPECT_EQ(s.job(keyless.id)->analysis->key, 5);

    const auto memory = s.djMemory(complete.id);
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->gridOffset, 0.25);
    EXPECT_EQ(memory->gridIsManual, false);
    EXPECT_EQ(memory->gridAnalysisVersion, 4);
    EXPECT_EQ(memory->bpm, 128);
    EXPECT_EQ(memory->gridConfidence, 0.9);
    EXPECT_EQ(memory->gridDownbeatConfidence, 0.6);
    EXPECT_FALSE(memory->gridBackup);
}

TEST_F(AnalysisTest, NothingStartsWhileAnalysisIsNotAllowed) {
    struct Case {
        const char* name;
        bool automaticallyStart = true;
        bool paused = false;
        bool tool = true;
        bool allowed = true;
    };
    for (const Case& c : {Case{"no automatic start", false}, Case{"paused", true, true},
                          Case{"no ffmpeg", true, false, false}, Case{"governor", true, false, true, false}}) {
        SCOPED_TRACE(c.name);
        ffmpeg = c.tool ? std::optional<QString>(QStringLiteral("/usr/bin/ffmpeg")) : std::nullopt;
        allowed = c.allowed;
        detections = std::make_shared<Detections>();
        auto& s = openAnalysis(c.automaticallyStart);
        s.setAnalysisPaused(c.paused);
        s.setJobs({track(QStringLiteral("a")), analysed(QStringLiteral("b"), 120)});
        clock.advance(AnalysisScheduler::gridPauseMs);
        QCoreApplication::processEvents();
        EXPECT_FALSE(s.analyzing());
        EXPECT_EQ(calls(&Detections::keyFiles) + calls(&Detections::gridFiles), 0u);
        EXPECT_EQ(s.counts().needsAnalysis, 2);
    }
}

TEST_F(AnalysisTest, FailedDetectionsLeaveAnEmptyRecordAndAreTriedOncePerRun) {
    detections->key.reset();
    detections->tempo.reset();
    detections->grid.reset();
    auto& s = openAnalysis();
    const Job a = track(QStringLiteral("a"));
    s.setJobs({a});
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.job(a.id)->analysis, AudioAnalysis{});
    EXPECT_EQ(s.job(a.id)->analysis->gain, 0);

    // Another write runs the pass again; the track was tried already.
    s.setRating(a.id, 3);
    ASSERT_TRUE(settle());
    EXPECT_EQ(calls(&Detections::keyFiles), 1u);

    // The explicit start forgets what was tried.
    EXPECT_EQ(s.startAnalysis(), StartResult::running);
    ASSERT_TRUE(settle());
    EXPECT_EQ(calls(&Detections::keyFiles), 2u);
    EXPECT_EQ(calls(&Detections::gridFiles), 0u);  // still no tempo: no grid
}

// ---------------------------------------------------------------- grid decisions

TEST_F(AnalysisTest, GridStepKeepsManualAndCurrentGridsAndBacksUpOlderOnes) {
    auto& s = openAnalysis();
    Job manual = analysed(QStringLiteral("manual"), 87);
    manual.dj = grid(0.1, true, std::nullopt, 87);
    Job older = analysed(QStringLiteral("older"), 120);
    older.dj = grid(0.3, false, 3, 120);
    Job current = analysed(QStringLiteral("current"), 120);
    current.dj = grid(0.4, std::nullopt, 4, 120);
    Job untimed = analysed(QStringLiteral("untimed"), 120);
    untimed.dj = grid(0.5, std::nullopt, std::nullopt, std::nullopt);
    detections->grid = BeatGrid::Result{0.02, 174, 0.8, 0.7};
    s.setJobs({manual, older, current, untimed});
    ASSERT_TRUE(settle());

    // Manual grids and grids of the current detection get no step at all.
    EXPECT_EQ(detections->gridFiles, (std::vector<QString>{*older.outputPath, *untimed.outputPath}));
    EXPECT_EQ(s.djMemory(manual.id), manual.dj);
    EXPECT_EQ(s.job(manual.id)->analysis->bpm, 87);
    EXPECT_EQ(s.djMemory(current.id), current.dj);
    const auto replaced = s.djMemory(older.id);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->gridBackup, (DJMemory::GridBackup{0.3, 120}));
    EXPECT_EQ(replaced->gridOffset, 0.02);
    EXPECT_EQ(replaced->gridAnalysisVersion, 4);
    // Without a tempo there is no old grid worth a backup.
    EXPECT_FALSE(s.djMemory(untimed.id)->gridBackup);
    EXPECT_EQ(s.djMemory(untimed.id)->gridOffset, 0.02);

    // An explicit start forgets what was tried, yet the new grids are not analysed again.
    ffmpeg.reset();
    const Job bare = track(QStringLiteral("bare"));
    std::vector<Job> withBare = s.jobs().toVector();
    withBare.push_back(bare);
    s.setJobs(std::move(withBare));
    ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
    const auto before = s.djMemory(older.id);
    EXPECT_EQ(s.startAnalysis(), StartResult::running);
    ASSERT_TRUE(settle());
    EXPECT_EQ(detections->gridFiles.size(), 3u);
    EXPECT_EQ(detections->gridFiles.back(), *bare.outputPath);
    EXPECT_EQ(s.djMemory(older.id), before);

    // A grid set by hand while the detection ran stays; the half tempo is still mended.
    const Job edited = analysed(QStringLiteral("edited"), 87);
    detections->holdGrid = true;
    s.setJobs({edited});
    const DJMemory byHand = grid(0.7, true, std::nullopt, 87);
    s.setDJMemory(byHand, edited.id);
    detections->holdGrid = false;
    ASSERT_TRUE(settle());
    EXPECT_EQ(detections->gridFiles.back(), *edited.outputPath);
    EXPECT_EQ(s.djMemory(edited.id), byHand);
    EXPECT_EQ(s.job(edited.id)->analysis->bpm, 174);
}

TEST_F(AnalysisTest, GridTempoMendsOnlyHalfAndDoubleTempos) {
    struct Case {
        double stored, detected, expected;
    };
    for (const Case& c : {Case{87, 174, 174}, Case{120, 60.2, 60.2}, Case{120, 121, 120}, Case{120, 250, 120}, Case{120, 61, 120}}) {
        SCOPED_TRACE(c.detected);
        detections = std::make_shared<Detections>();
        detections->grid = BeatGrid::Result{0.1, c.detected, 0.5, 0.5};
        auto& s = openAnalysis();
        const Job j = analysed(QStringLiteral("t"), c.stored);
        s.setJobs({j});
        ASSERT_TRUE(settle());
        EXPECT_EQ(s.job(j.id)->analysis->bpm, c.expected);
    }
}

TEST_F(AnalysisTest, GridGoesIntoTheSignedInAccountAndIsDroppedAfterSigningOut) {
    user = QUuid::createUuid();
    const QString account = user->toString(QUuid::WithoutBraces).toLower();
    auto& s = openAnalysis();
    const Job a = analysed(QStringLiteral("a"), 120);
    s.setJobs({a});
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.accountMemory(a.id, account)->gridAnalysisVersion, 4);
    EXPECT_FALSE(s.job(a.id)->dj);

    const Job b = analysed(QStringLiteral("b"), 120);
    detections->holdGrid = true;
    s.setJobs({a, b});
    ASSERT_TRUE(until([&] { return s.analyzing(); }, 1000));
    user.reset();  // signs out while the grid is detected
    detections->holdGrid = false;
    ASSERT_TRUE(settle());
    EXPECT_FALSE(s.accountMemory(b.id, account));
    EXPECT_FALSE(s.djMemory(b.id));
}

// ---------------------------------------------------------------- what a step finds afterwards

TEST_F(AnalysisTest, ResultsForARemovedOrRelinkedTrackAreDropped) {
    auto& s = openAnalysis();
    detections->holdKey = true;
    Job moved = track(QStringLiteral("moved"));
    s.setJobs({moved});
    ASSERT_TRUE(until([&] { return calls(&Detections::keyFiles) == 1; }, 1000));
    // The track now plays another file: the old file's key is not its key.
    moved.outputPath = audioFile(QStringLiteral("other.mp3"));
    s.updateJob(moved.id, [&](Job& j) { j.outputPath = moved.outputPath; });
    releaseKey(11);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(s.job(moved.id)->analysis);

    detections->holdKey = true;
    const Job removed = track(QStringLiteral("removed"));
    s.setJobs({moved, removed});
    ASSERT_TRUE(until([&] { return calls(&Detections::keyFiles) == 2; }, 1000));
    s.setJobs({moved});
    releaseKey(11);
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.jobs().size(), 1u);
    EXPECT_FALSE(s.job(moved.id)->analysis);
    EXPECT_TRUE(s.pendingMemory().isEmpty());
}

// ---------------------------------------------------------------- starting

TEST_F(AnalysisTest, StartAnalysisNamesWhyItCannotRun) {
    auto& s = openAnalysis();
    s.setLiveMode(true);
    EXPECT_EQ(s.startAnalysis(), StartResult::nothingToAnalyze) << "checked before anything else";

    s.setAnalysisPaused(true);
    s.setJobs({track(QStringLiteral("a"))});
    EXPECT_EQ(s.startAnalysis(), StartResult::blockedByLive);
    s.setLiveMode(false);
    EXPECT_EQ(s.startAnalysis(), StartResult::blockedByLive);
    allowed = false;
    s.setAnalysisPaused(false);
    EXPECT_EQ(s.startAnalysis(), StartResult::systemBusy);
    allowed = true;
    ffmpeg.reset();
    EXPECT_EQ(s.startAnalysis(), StartResult::toolMissing);
    EXPECT_EQ(calls(&Detections::keyFiles), 0u);

    ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
    detections->holdKey = true;
    EXPECT_EQ(s.startAnalysis(), StartResult::running);
    ASSERT_TRUE(until([&] { return calls(&Detections::keyFiles) == 1; }, 1000));
    // While the chain runs, a start changes nothing: the tried track is not tried again.
    EXPECT_EQ(s.startAnalysis(), StartResult::running);
    releaseKey(std::nullopt);
    ASSERT_TRUE(settle());
    EXPECT_EQ(calls(&Detections::keyFiles), 1u);

    auto& off = openAnalysis(false);
    off.setJobs({track(QStringLiteral("b"))});
    EXPECT_EQ(off.startAnalysis(), StartResult::unavailable);
}

TEST_F(AnalysisTest, ClearingThePauseRunsThePass) {
    auto& s = openAnalysis();
    s.setAnalysisPaused(true);
    const Job a = track(QStringLiteral("a"));
    s.setJobs({a});
    clock.advance(AnalysisScheduler::gridPauseMs);
    EXPECT_EQ(calls(&Detections::keyFiles), 0u);
    QSignalSpy paused(&s, &LibraryManager::analysisPausedChanged);
    ASSERT_TRUE(s.setProperty("analysisPaused", false));
    EXPECT_EQ(paused.count(), 1);
    EXPECT_TRUE(s.analyzing());
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.job(a.id)->analysis->key, 5);
}

TEST(FillKeyAndTempo, KeepsFoundValuesAndFillsTheMissingOnes) {
    std::optional<AudioAnalysis> none;
    AudioAnalysis::fillKeyAndTempo(none, std::nullopt, std::nullopt);
    EXPECT_EQ(none, AudioAnalysis{});

    AudioAnalysis measured;
    measured.loudness = -9;
    measured.gain = 1.5;
    measured.bpm = 124;
    std::optional<AudioAnalysis> partial = measured;
    AudioAnalysis::fillKeyAndTempo(partial, 3, 62);
    EXPECT_EQ(partial->bpm, 124);
    EXPECT_EQ(partial->key, 3);
    EXPECT_EQ(partial->loudness, -9);
    EXPECT_EQ(partial->gain, 1.5);
}

}  // namespace
}  // namespace marovelle::test
