#include <QCoreApplication>
#include <QStandardPaths>

#include "platform/process/ProcessStreamer.h"
#include "StoreFixture.h"

namespace marovelle::test {
namespace {

using State = Job::State;

// A store whose queue runs; the import runs are recorded instead of performed.
class QueueTest : public StoreFixture {
protected:
    LibraryManager& openQueue(std::vector<Job> jobs, qint64 maxConcurrent = 3) {
        settings.setMaxConcurrent(maxConcurrent);
        store.reset();
        LibraryManager::Options options;
        options.libraryPath = path;
        options.hooks.runImport = [this](const QUuid& id) { runs.push_back(id); };
        options.clock = &clock;
        store = std::make_unique<LibraryManager>(settings, work, std::move(options));
        store->setJobs(std::move(jobs));
        return *store;
    }
    Job queued(const QString& title) { return Job::make(QDir(folder).filePath(title + QStringLiteral(".mp3")), title); }
    Job withState(Job j, State state) {
        j.state = state;
        return j;
    }
    State state(const QUuid& id) const { return store->job(id)->state; }
    std::vector<QString> titles() const {
        std::vector<QString> out;
        for (const Job& j : store->jobs())
            out.push_back(j.title);
        return out;
    }
    void settle() { QCoreApplication::processEvents(); }
    // Ends a started run the way the pipeline does.
    void finish(const QUuid& id, State outcome) {
        store->updateJob(id, [&](Job& j) { j.state = outcome; });
        store->importEnded(id, outcome.kind == State::cancelled);
    }

    std::vector<QUuid> runs;
};

std::optional<bool> checkpointResult(LibraryManager& store, const QUuid& id, std::optional<bool>& slot) {
    store.checkpoint(id, [&slot](bool ok) { slot = ok; });
    return slot;
}

// ---------------------------------------------------------------- pump

TEST_F(QueueTest, PumpStartsUpToTheLimitAndRefillsWhenARunEnds) {
    auto& s = openQueue({queued("a"), queued("b"), queued("c"), queued("d")});
    const auto ids = [&] {
        std::vector<QUuid> v;
        for (const Job& j : s.jobs())
            v.push_back(j.id);
        return v;
    }();
    s.startQueuedJobs();
    settle();
    EXPECT_EQ(runs, (std::vector<QUuid>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(state(ids[0]), State::downloading);
    EXPECT_EQ(s.job(ids[0])->detail, QStringLiteral("Verbinde …"));
    EXPECT_EQ(s.job(ids[0])->progress, -1);
    EXPECT_EQ(state(ids[3]), State::queued);

    s.startQueuedJobs();  // a second call starts nothing twice
    settle();
    EXPECT_EQ(runs.size(), 3u);

    finish(ids[1], State::done);
    settle();
    EXPECT_EQ(runs.back(), ids[3]);
    EXPECT_FALSE(s.isInFlight(ids[1]));
}

TEST_F(QueueTest, PumpRunsOneAtATimeWhenLimitedOrThrottled) {
    {
        auto& s = openQueue({queued("a"), queued("b")}, 0);
        s.startQueuedJobs();
        settle();
        EXPECT_EQ(runs.size(), 1u);
    }
    runs.clear();
    work.setThrottled(true);
    auto& s = openQueue({queued("a"), queued("b")}, 3);
    s.startQueuedJobs();
    settle();
    EXPECT_EQ(runs.size(), 1u);
    // The end of throttling lets the queue fill up again.
    work.setThrottled(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs.size() == 2u; }));
}

TEST_F(QueueTest, PumpResolvesPlaceholdersAndHoldsWhilePausedOrWithoutPipeline) {
    Job link = queued("link");
    link.isPlaceholder = true;
    auto& s = openQueue({link});
    s.pauseQueue();
    s.startQueuedJobs();
    settle();
    EXPECT_EQ(state(link.id), State::queued);
    s.resumeQueue();
    settle();
    EXPECT_EQ(state(link.id), State::resolving);
    EXPECT_EQ(s.job(link.id)->detail, QStringLiteral("Informationen werden geladen …"));

    // Without a pipeline nothing is started, so no job hangs in a running state.
    const Job other = queued("other");
    auto& bare = open();
    bare.setJobs({other});
    bare.startQueuedJobs();
    EXPECT_EQ(bare.job(other.id)->state, State::queued);
}

// ---------------------------------------------------------------- pause, checkpoint, cancel

TEST_F(QueueTest, CheckpointWaitsWhilePausedAndIsReleasedByResumeCancelOrRemoval) {
    auto& s = openQueue({queued("a"), queued("b"), queued("c"), queued("d")});
    s.startQueuedJobs();
    settle();
    const QUuid a = s.jobs()[0].id, b = s.jobs()[1].id, c = s.jobs()[2].id;

    std::optional<bool> free;
    EXPECT_EQ(checkpointResult(s, a, free), std::optional<bool>(true));

    QSignalSpy pausedSpy(&s, &LibraryManager::queuePausedChanged);
    s.pauseQueue();
    s.pauseQueue();
    EXPECT_EQ(pausedSpy.count(), 1);

    std::optional<bool> ra, rb, rc;
    checkpointResult(s, a, ra);
    checkpointResult(s, b, rb);
    checkpointResult(s, c, rc);
    EXPECT_FALSE(ra || rb || rc);

    s.cancelJobs({b});
    EXPECT_EQ(rb, std::optional<bool>(false));
    EXPECT_TRUE(s.queuePaused());
    EXPECT_FALSE(ra);

    s.removeFromLibrary({c});
    EXPECT_EQ(rc, std::optional<bool>(false));

    s.resumeQueue();
    EXPECT_EQ(ra, std::optional<bool>(true));
    s.resumeQueue();
    EXPECT_EQ(pausedSpy.count(), 2);
}

TEST_F(QueueTest, CancelChangesOnlyOpenJobsAndAlwaysRunsThePump) {
    Job done = withState(queued("done"), State::done);
    Job failed = withState(queued("failed"), State::failedWith(QStringLiteral("x")));
    Job fromList = queued("list");
    fromList.playlistID = QStringLiteral("PL1");
    auto& s = openQueue({done, failed, fromList}, 1);
    s.pauseQueue();
    const qint64 revision = s.jobsRevision();
    s.cancelJobs({done.id, failed.id, QUuid::createUuid()});
    s.cancelPlaylistImports(QStringLiteral("pl1"));
    EXPECT_EQ(s.jobsRevision(), revision);

    s.cancelPlaylistImports(QStringLiteral("PL1"));
    EXPECT_EQ(state(fromList.id), State::cancelled);
    EXPECT_EQ(s.jobsRevision(), revision + 1);

    // A cancelled run keeps its slot until it has ended.
    s.resumeQueue();
    s.setJobs({queued("x"), queued("y")});
    s.startQueuedJobs();
    settle();
    const QUuid x = s.jobs()[0].id, y = s.jobs()[1].id;
    s.cancelJobs({x});
    EXPECT_EQ(state(y), State::queued);
    s.importEnded(x, true);
    EXPECT_EQ(state(y), State::downloading);
}

TEST_F(QueueTest, RunnersArePausedResumedAndCancelled) {
    auto& s = openQueue({queued("a"), queued("b")});
    s.startQueuedJobs();
    settle();
    const QUuid a = s.jobs()[0].id, b = s.jobs()[1].id;

    auto running = ProcessStreamer::create(work);
    auto future = running.get()->run(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    s.registerRunner(running, a);
    s.pauseQueue();
    EXPECT_TRUE(running->isPaused());
    auto late = ProcessStreamer::create(work);
    s.registerRunner(late, b);  // registered while paused: held at once
    EXPECT_TRUE(late->isPaused());
    s.resumeQueue();
    EXPECT_FALSE(running->isPaused());

    s.cancelJobs({a});
    EXPECT_TRUE(running->isCancelled());
    future.waitForFinished();
    auto afterCancel = ProcessStreamer::create(work);
    s.registerRunner(afterCancel, a);  // a cancelled job's next process never runs
    EXPECT_TRUE(afterCancel->isCancelled());
    s.cancelAllImports();
}

TEST_F(QueueTest, TerminationStopsRunsReleasesHeldImportsAndStartsNothing) {
    auto& s = openQueue({queued("a"), queued("b"), queued("c")}, 2);
    s.startQueuedJobs();
    settle();
    const QUuid a = s.jobs()[0].id, b = s.jobs()[1].id;
    auto runner = ProcessStreamer::create(work);
    s.registerRunner(runner, b);
    s.pauseQueue();
    std::optional<bool> held;
    checkpointResult(s, a, held);
    ASSERT_FALSE(held);

    s.prepareForTermination();
    EXPECT_EQ(held, std::optional<bool>(false)) << "a held import runs on to its end";
    EXPECT_TRUE(runner->isCancelled());
    s.resumeQueue();
    s.importEnded(a, true);
    settle();
    EXPECT_EQ(runs.size(), 2u) << "nothing starts once the store quits";
}

// ---------------------------------------------------------------- order and retries

TEST_F(QueueTest, MoveToFrontPutsTheJobBehindRunningJobs) {
    auto& s = openQueue({queued("run"), queued("q1"), queued("q2"), withState(queued("done"), State::done)}, 1);
    s.startQueuedJobs();
    settle();
    const qint64 revision = s.jobsRevision();
    for (const int i : {0, 1, 3})  // running, first queued, finished
        s.moveToFront(s.jobs()[size_t(i)].id);
    EXPECT_EQ(s.jobsRevision(), revision);

    s.moveToFront(s.jobs()[2].id);
    EXPECT_EQ(titles(), (std::vector<QString>{"run", "q2", "q1", "done"}));
}

TEST_F(QueueTest, PostponeMovesQueuedJobsAndRequeuesRunningOnesAfterTheirRun) {
    auto& s = openQueue({queued("run"), queued("q1"), queued("q2"), withState(queued("done"), State::done)}, 1);
    s.startQueuedJobs();
    settle();
    const QUuid run = s.jobs()[0].id;
    const qint64 revision = s.jobsRevision();
    s.postpone(s.jobs()[2].id);  // already the last open job
    EXPECT_EQ(s.jobsRevision(), revision);

    s.postpone(s.jobs()[1].id);
    EXPECT_EQ(titles(), (std::vector<QString>{"run", "q2", "q1", "done"}));

    s.postpone(run);
    EXPECT_EQ(state(run), State::cancelled);
    finish(run, State::cancelled);
    EXPECT_EQ(titles(), (std::vector<QString>{"q2", "q1", "run", "done"}));
    settle();
    // The slot went to the first queued job; the postponed job runs again in its turn.
    EXPECT_EQ(state(s.jobs()[0].id), State::downloading);
    finish(s.jobs()[0].id, State::done);
    finish(s.jobs()[1].id, State::done);
    settle();
    EXPECT_EQ(state(run), State::downloading);
    EXPECT_EQ(runs.back(), run);
}

TEST_F(QueueTest, RetryQueuesFinishedJobsAndWaitsForRunsInFlight) {
    Job missing = track(QStringLiteral("missing"));
    missing.fileMissing = true;
    Job present = track(QStringLiteral("present"));
    present.analysis = AudioAnalysis{};
    auto& s = openQueue({missing, present, queued("run")}, 1);
    s.pauseQueue();
    s.retry(missing.id);
    EXPECT_EQ(state(missing.id), State::done);
    s.retry(present.id);
    EXPECT_EQ(state(present.id), State::queued);
    EXPECT_FALSE(s.job(present.id)->outputPath);
    EXPECT_FALSE(s.job(present.id)->analysis);

    s.cancelAllImports();
    s.resumeQueue();
    const QUuid run = s.jobs()[2].id;
    s.retry(run);
    settle();
    ASSERT_EQ(state(run), State::downloading);
    s.cancelJobs({run});
    s.retry(run);  // its run is still in flight
    EXPECT_EQ(state(run), State::cancelled);
    s.importEnded(run, true);
    settle();
    EXPECT_EQ(state(run), State::downloading);
    EXPECT_EQ(runs.back(), run);
}

TEST_F(QueueTest, RetryAllFailedRequeuesFailedAndCancelledOnly) {
    auto& s = openQueue({withState(queued("f"), State::failedWith(QStringLiteral("x"))),
                         withState(queued("c"), State::cancelled), withState(queued("d"), State::done)},
                        1);
    s.pauseQueue();
    s.retryAllFailed();
    EXPECT_EQ(state(s.jobs()[0].id), State::queued);
    EXPECT_EQ(state(s.jobs()[1].id), State::queued);
    EXPECT_EQ(state(s.jobs()[2].id), State::done);
    const qint64 revision = s.jobsRevision();
    s.retryAllFailed();
    EXPECT_EQ(s.jobsRevision(), revision);
}

// ---------------------------------------------------------------- removal, undo, Trash

TEST_F(QueueTest, RemovalUndoRestoresPositionsAndPlaylistsOnce) {
    Job a = track("a"), b = track("b"), c = track("c"), d = track("d");
    auto& s = openQueue({a, b, c, d});
    UserPlaylist list = UserPlaylist::make(QStringLiteral("L"), {b.id, a.id, b.id, c.id});
    s.setPlaylists({list});

    const qint64 revision = s.jobsRevision();
    s.removeFromLibrary({QUuid::createUuid()});
    EXPECT_EQ(s.jobsRevision(), revision);

    s.removeFromLibrary({b.id, d.id});
    EXPECT_EQ(titles(), (std::vector<QString>{"a", "c"}));
    EXPECT_EQ(s.playlists()[0].trackIDs, (std::vector<QUuid>{a.id, c.id}));
    s.removeFromLibrary({QUuid::createUuid()});  // keeps the undo
    s.undoRemoval();
    EXPECT_EQ(titles(), (std::vector<QString>{"a", "b", "c", "d"}));
    EXPECT_EQ(s.playlists()[0].trackIDs, (std::vector<QUuid>{b.id, a.id, c.id}));

    // A shorter library and a track that came back by other means.
    s.removeFromLibrary({a.id, d.id});
    s.purgeJobs({c.id});
    s.setJobs({s.jobs()[0], a});
    s.undoRemoval();
    EXPECT_EQ(titles(), (std::vector<QString>{"b", "a", "d"}));
    s.undoRemoval();
    EXPECT_EQ(titles(), (std::vector<QString>{"b", "a", "d"}));
}

TEST_F(QueueTest, RemovingARunningImportStopsItAndUndoBringsItBackCancelled) {
    auto& s = openQueue({queued("a")});
    s.startQueuedJobs();
    settle();
    const QUuid a = s.jobs()[0].id;
    auto runner = ProcessStreamer::create(work);
    s.registerRunner(runner, a);
    s.removeFromLibrary({a});
    EXPECT_TRUE(runner->isCancelled());
    s.undoRemoval();
    EXPECT_EQ(state(a), State::cancelled);
    std::optional<bool> goOn;
    EXPECT_EQ(checkpointResult(s, a, goOn), std::optional<bool>(false));
}

TEST_F(QueueTest, MoveToTrashUsesTheFreedesktopTrash) {
    Job onDisk = track("trashed");
    Job noFile = queued("nofile");
    noFile.state = State::failedWith(QStringLiteral("x"));
    auto& s = openQueue({onDisk, noFile});
    EXPECT_EQ(s.moveToTrash({onDisk.id, noFile.id, QUuid::createUuid()}), 2);
    EXPECT_TRUE(s.jobs().empty());
    EXPECT_FALSE(QFileInfo::exists(*onDisk.outputPath));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/trashed.mp3"));
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/trashed.mp3.trashinfo"));
    s.undoRemoval();
    EXPECT_EQ(s.jobs().size(), 2u);
}

TEST_F(QueueTest, ClearingKeepsWhatItShouldAndDropsTheUndo) {
    Job done = track("done");
    Job failed = withState(queued("failed"), State::failedWith(QStringLiteral("x")));
    // A finished add-in delivery staged in the data folder.
    const QString staging = QDir(AppSettings::dataFolder()).filePath("AddInImports/" + coding::uuidText(failed.id));
    QDir().mkpath(staging);
    failed.url = staging + "/song.mp3";
    failed.isImport = true;
    writeFile(failed.url, "ID3");
    auto& s = openQueue({done, failed, withState(queued("c"), State::cancelled)});

    s.pauseQueue();
    const qint64 revision = s.jobsRevision();
    s.purgeJobs({});
    EXPECT_EQ(s.jobsRevision(), revision + 1);

    s.removeFromLibrary({done.id});
    s.clearUnfinished();
    EXPECT_TRUE(s.jobs().empty());
    EXPECT_FALSE(QFileInfo::exists(staging));
    s.undoRemoval();
    EXPECT_TRUE(s.jobs().empty());

    s.setJobs({done, withState(queued("c"), State::cancelled)});
    s.clearFailed();
    EXPECT_EQ(titles(), (std::vector<QString>{"done"}));
}


// ---------------------------------------------------------------- queue front

TEST_F(QueueTest, ImportFilesQueuesNewAudioInNameOrderOnce) {
    const QString drop = QDir(folder).filePath("drop");
    QDir().mkpath(drop);
    for (const char* name : {"b.mp3", "a.MP3", "c.flac", "cover.jpg"})
        writeFile(QDir(drop).filePath(name), "x");
    // The music folder is made by the first import that writes there.
    const QString music = QDir(folder).filePath("Musik/Marovelle");
    const QUrl destination = settings.destination();
    settings.setDestination(QUrl::fromLocalFile(music));
    auto& s = openQueue({});
    s.pauseQueue();
    s.setLastMessage(QStringLiteral("alt"));
    EXPECT_FALSE(QDir(music).exists());
    EXPECT_EQ(s.importFiles({drop, QDir(drop).filePath("b.mp3"), QDir(folder).filePath("gone.mp3")}, false), 3);
    EXPECT_TRUE(QDir(music).exists());
    settings.setDestination(destination);
    EXPECT_EQ(titles(), (std::vector<QString>{"a", "b", "c"}));
    EXPECT_EQ(s.jobs()[0].state, State::queued);
    EXPECT_EQ(s.jobs()[0].detail, QStringLiteral("Wartet auf Übernahme …"));
    EXPECT_TRUE(s.jobs()[0].isImport);
    EXPECT_FALSE(s.lastMessage());

    // Known sources and outputs are refused; failed and cancelled ones may come again.
    EXPECT_EQ(s.importFiles({QDir(drop).filePath("./a.MP3")}, false), 0);
    EXPECT_EQ(s.lastMessage(), QStringLiteral("Diese Dateien sind bereits in deiner Bibliothek oder Warteschlange."));
    s.cancelJobs({s.jobs()[0].id});
    EXPECT_EQ(s.importFiles({QDir(drop).filePath("a.MP3")}, false), 1);
    Job done = track("finished");
    s.setJobs({done});
    EXPECT_EQ(s.importFiles({*done.outputPath}, false), 0);

    EXPECT_EQ(s.importFiles({QDir(drop).filePath("cover.jpg")}, false), 0);
    EXPECT_EQ(s.lastMessage(), QStringLiteral("Keine Audiodateien dabei."));
}

TEST_F(QueueTest, StepUpdatesChangeOnlyTheirFields) {
    Job j = queued("a");
    auto& s = openQueue({j});
    s.markConverting(j.id, AudioFormat::opus);
    EXPECT_EQ(s.job(j.id)->detail, QStringLiteral("Wandle in OPUS um …"));
    s.setConversionProgress(j.id, 0.5);  // not converting yet
    EXPECT_EQ(s.job(j.id)->progress, 0);
    s.markReadingTitleInfo(j.id);
    s.setConversionProgress(j.id, 0.5);
    EXPECT_EQ(s.job(j.id)->state, State::converting);
    EXPECT_EQ(s.job(j.id)->progress, 0.5);
    s.setAnalysisBPM(j.id, 120);  // no analysis: nothing to set
    EXPECT_FALSE(s.job(j.id)->analysis);

    s.setRating(j.id, 4);
    const auto ratedAt = s.job(j.id)->ratedAt;
    ASSERT_TRUE(ratedAt);
    const qint64 revision = s.jobsRevision();
    s.setRating(j.id, 4);
    EXPECT_EQ(s.job(j.id)->ratedAt, ratedAt);
    EXPECT_EQ(s.jobsRevision(), revision);
}

TEST_F(QueueTest, IdleQueueTellsHowTheRunWent) {
    struct Case {
        int completed, failed;
        QString title, body;
        bool sound;
    };
    settings.setDestination(QUrl::fromLocalFile(QDir(folder).filePath("Musik")));
    for (const Case& c : {Case{3, 1, "3 Titel gespeichert", "1 Import ist fehlgeschlagen.", true},
                          Case{1, 0, "1 Titel gespeichert", "Ordner: Musik", true},
                          Case{0, 2, "Importe beendet", "2 Importe sind fehlgeschlagen.", false}}) {
        std::vector<std::pair<QString, QString>> notices;
        std::vector<QString> sounds;
        Job j = queued("a");
        auto& s = openQueue({j});
        s.hooks().postNotice = [&](const QString& t, const QString& b) { notices.emplace_back(t, b); };
        s.hooks().playSound = [&](const QString& name) { sounds.push_back(name); };
        s.startQueuedJobs();
        settle();
        EXPECT_TRUE(s.runStarted());
        for (int i = 0; i < c.completed; ++i)
            s.countFinishedImport(false);
        for (int i = 0; i < c.failed; ++i)
            s.countFinishedImport(true);
        finish(j.id, State::done);
        EXPECT_EQ(notices, (std::vector<std::pair<QString, QString>>{{c.title, c.body}})) << c.title.toStdString();
        EXPECT_EQ(sounds, c.sound ? std::vector<QString>{"Glass"} : std::vector<QString>{});
        EXPECT_FALSE(s.runStarted());
    }
}

}  // namespace
}  // namespace marovelle::test
