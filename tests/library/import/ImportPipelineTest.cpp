#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include "ImportFixtures.h"
#include "text/TextLookup.h"
#include "library/import/ImportPipeline.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

using test::freshFolder;

// 1 s silence, 3 s of a 997 Hz tone at -20 dBFS peak (about -23 LUFS), 1 s silence.
void makeTrack(const QString& path, const QStringList& codec = {}) {
    test::runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("aevalsrc=0.1*sin(2*PI*997*t)*between(t\\,1\\,4):d=5:s=44100")} +
                    codec + QStringList{path});
}

// A different tone, for files that share a name but not their audio.
void makeOtherTrack(const QString& path) {
    test::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=300:duration=2"), path});
}

class ImportPipelineTest : public ::testing::Test {
protected:
    // Waits for the tools and file work of the imports; the store's clock moves on with it.
    bool waitUntil(const std::function<bool()>& condition, int ms = 60000) {
        QDeadlineTimer deadline(ms);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(10);
            clock.advance(10);
        }
        return true;
    }

    void SetUp() override {
        folder = freshFolder(QStringLiteral("import-pipeline"));
        music = QDir(folder).filePath(QStringLiteral("Musik"));
        sources = QDir(folder).filePath(QStringLiteral("Quellen"));
        QDir().mkpath(sources);
        // Settings live in the test program's configuration: set every one this test relies on.
        settings.setDestination(QUrl::fromLocalFile(music));
        settings.setFormat(AudioFormat::mp3);
        settings.setFilenameStyle(FilenameStyle::title);
        settings.setNumberPlaylistTracks(false);
        settings.setSkipKnown(false);
        settings.setTrimSilence(true);
        settings.setSilenceThreshold(-45);
        settings.setNormalizeLoudness(true);
        settings.setTargetLoudness(-11);
        settings.setUseLimiter(false);
        settings.setAnalyzeBPM(true);
        settings.setMaxConcurrent(3);
        settings.setNotifyWhenDone(false);
        settings.setSoundWhenDone(false);
    }
    void TearDown() override {
        if (store)
            waitUntil([&] { return idle(); }, 20000);
        pipeline.reset();
        store.reset();
    }

    void open(ImportPipeline::Services services = {}, bool start = true) {
        LibraryManager::Options options;
        options.libraryPath = QDir(folder).filePath(QStringLiteral("library.json"));
        options.automaticallyStart = start;
        options.clock = &clock;
        store = std::make_unique<LibraryManager>(settings, work, std::move(options));
        pipeline = std::make_unique<ImportPipeline>(store->importQueue(), *store, settings, work, std::move(services));
    }

    QString source(const QString& name) const { return QDir(sources).filePath(name); }
    QString inMusic(const QString& name) const { return QDir(music).filePath(name); }

    bool idle() const {
        for (const Job& j : store->jobs()) {
            if (store->isInFlight(j.id))
                return false;
            const auto k = j.state.kind;
            if (k == Job::State::queued || k == Job::State::resolving || k == Job::State::downloading ||
                k == Job::State::converting)
                return false;
        }
        return true;
    }
    void importAndWait(const std::vector<QString>& files) {
        ASSERT_EQ(store->importFiles(files, false), int(files.size()));
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
    }
    std::optional<Job> jobFor(const QString& sourcePath) const {
        for (const Job& j : store->jobs()) {
            if (j.url == sourcePath)
                return j;
        }
        return std::nullopt;
    }
    // A job added by hand (flags and fields as the test needs them), then started.
    QUuid queue(Job j) {
        std::vector<Job> jobs = store->jobs().toVector();
        jobs.push_back(j);
        store->setJobs(std::move(jobs));
        store->startQueuedJobs();
        return j.id;
    }

    ManualClock clock;
    AppSettings settings;
    BackgroundWork work;
    QString folder, music, sources;
    std::unique_ptr<LibraryManager> store;
    std::unique_ptr<ImportPipeline> pipeline;
};

// ---------------------------------------------------------------- end to end

TEST_F(ImportPipelineTest, DroppedFilesBecomeMeasuredTracksInTheLibrary) {
    struct Case {
        QString file;
        QStringList codec;
        QString output;  // name in the music folder
        bool copied;     // byte for byte
    };
    const std::vector<Case> cases{
        {QStringLiteral("Alpha.mp3"), {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}, QStringLiteral("Alpha.mp3"), true},
        {QStringLiteral("Beta.wav"), {}, QStringLiteral("Beta.wav"), true},
        {QStringLiteral("Gamma.flac"), {}, QStringLiteral("Gamma.flac"), true},
        {QStringLiteral("Künstlerin - Delta.ogg"), {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}, QStringLiteral("Delta.mp3"), false},
        {QStringLiteral("Epsilon.m4a"), {QStringLiteral("-c:a"), QStringLiteral("aac")}, QStringLiteral("Epsilon.m4a"), true},
    };
    std::vector<QString> files;
    for (const Case& c : cases) {
        makeTrack(source(c.file), c.codec);
        files.push_back(source(c.file));
    }
    open();
    importAndWait(files);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const auto job = jobFor(source(c.file));
        ASSERT_TRUE(job);
        ASSERT_EQ(job->state.kind, Job::State::done) << job->detail.toStdString();
        ASSERT_TRUE(job->outputPath);
        EXPECT_EQ(*job->outputPath, inMusic(c.output));
        EXPECT_TRUE(QFileInfo(*job->outputPath).size() > 0);
        if (c.copied) {
            EXPECT_EQ(test::readBytes(*job->outputPath), test::readBytes(source(c.file)));
        }
        EXPECT_TRUE(QFileInfo::exists(source(c.file))) << "the source is never moved";
        EXPECT_EQ(job->progress, 1.0);
        EXPECT_TRUE(job->detail.startsWith(c.output)) << job->detail.toStdString();

        ASSERT_TRUE(job->analysis);
        const AudioAnalysis& a = *job->analysis;
        ASSERT_TRUE(a.loudness);
        EXPECT_NEAR(*a.loudness, -23.2, 1.0);
        ASSERT_TRUE(a.truePeak);
        EXPECT_NEAR(*a.truePeak, -20.0, 1.0);
        EXPECT_NEAR(a.trimmedStart, 0.97, 0.1);
        EXPECT_NEAR(a.trimmedEnd, 0.9, 0.15);
        EXPECT_GT(a.gain, 10.0);  // towards the target of -11 LUFS
        ASSERT_TRUE(job->duration);
        EXPECT_NEAR(*job->duration, 5.0, 0.2);
    }
    // The converted file carries the tags read from its source's name.
    const auto converted = jobFor(source(QStringLiteral("Künstlerin - Delta.ogg")));
    EXPECT_EQ(converted->title, QStringLiteral("Delta"));
    EXPECT_EQ(converted->channel, QStringLiteral("Künstlerin"));
    // The run's counters reset once the queue is idle; the refresh that says so comes after.
    EXPECT_TRUE(waitUntil([&] { return pipeline->run().state().done == 0 && !pipeline->run().state().hasEntries; }, 5000))
        << "the run's counters reset once the queue is idle";

    // What reaches "library.json".
    store->saveLibrary(true);
    QFile file(store->libraryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray jobs = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("jobs")).toArray();
    ASSERT_EQ(jobs.size(), qsizetype(cases.size()));
    for (const QJsonValue& v : jobs) {
        const QJsonObject o = v.toObject();
        EXPECT_TRUE(o.value(QStringLiteral("outputPath")).toString().startsWith(music));
        const QJsonObject analysis = o.value(QStringLiteral("analysis")).toObject();
        EXPECT_NEAR(analysis.value(QStringLiteral("loudness")).toDouble(), -23.2, 1.0);
        EXPECT_GT(analysis.value(QStringLiteral("trimmedStart")).toDouble(), 0.8);
        EXPECT_TRUE(analysis.contains(QStringLiteral("truePeak")));
    }
}

TEST_F(ImportPipelineTest, TheSameMp3TwiceKeepsOneTrackAndMovesPlaylistEntries) {
    makeTrack(source(QStringLiteral("Eins.mp3")), {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
    QDir().mkpath(source(QStringLiteral("kopie")));
    QFile::copy(source(QStringLiteral("Eins.mp3")), source(QStringLiteral("kopie/Eins.mp3")));
    open();
    ASSERT_EQ(store->importFiles({source(QStringLiteral("Eins.mp3")), source(QStringLiteral("kopie/Eins.mp3"))}, false), 2);
    const QUuid first = store->jobs()[0].id;
    const QUuid second = store->jobs()[1].id;
    const QUuid playlist = store->createPlaylist(QStringLiteral("Liste"), {second, first});
    ASSERT_TRUE(waitUntil([&] { return idle(); }));

    ASSERT_EQ(store->jobs().size(), 1u);
    // Whichever claims the audio first stays; the other waits for it and gives way.
    const QUuid kept = store->jobs().front().id;
    EXPECT_TRUE(kept == first || kept == second);
    EXPECT_EQ(store->playlist(playlist)->trackIDs, std::vector<QUuid>{kept});
    EXPECT_EQ(store->jobs().front().state.kind, Job::State::done);
    EXPECT_EQ(store->duplicateImports(), 1);
    EXPECT_EQ(store->lastDuplicateTitle(), QStringLiteral("Eins"));
    EXPECT_FALSE(QFileInfo::exists(inMusic(QStringLiteral("Eins 2.mp3"))));
}

TEST_F(ImportPipelineTest, AMissingFileFailsAndAnOldSourceTaskIsRefused) {
    open();
    Job gone = Job::make(source(QStringLiteral("weg.mp3")), QStringLiteral("weg"));
    gone.isImport = true;
    const QUuid goneID = queue(gone);
    Job old = Job::make(QStringLiteral("https://example.org/x"), QStringLiteral("alt"));
    const QUuid oldID = queue(old);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));

    EXPECT_EQ(store->job(goneID)->state, Job::State::failedWith(QStringLiteral("Die Datei gibt es nicht mehr.")));
    EXPECT_EQ(store->job(goneID)->detail, QStringLiteral("Die Datei gibt es nicht mehr."));
    EXPECT_EQ(store->job(oldID)->state.kind, Job::State::failed);
    EXPECT_TRUE(store->job(oldID)->detail.startsWith(QStringLiteral("Diese alte Quellen-Aufgabe")));
}

// ---------------------------------------------------------------- names in the music folder

TEST_F(ImportPipelineTest, AConversionNeverReplacesAnotherTracksFile) {
    // Another track's file already holds the name the conversion would take.
    QDir().mkpath(music);
    makeOtherTrack(inMusic(QStringLiteral("Lied.mp3")));
    const QByteArray other = test::readBytes(inMusic(QStringLiteral("Lied.mp3")));
    makeTrack(source(QStringLiteral("Lied.ogg")), {QStringLiteral("-c:a"), QStringLiteral("libvorbis")});

    for (const bool skipKnown : {false, true}) {
        SCOPED_TRACE(skipKnown);
        settings.setSkipKnown(skipKnown);
        open();
        importAndWait({source(QStringLiteral("Lied.ogg"))});
        const auto job = jobFor(source(QStringLiteral("Lied.ogg")));
        ASSERT_EQ(job->state.kind, Job::State::done) << job->detail.toStdString();
        EXPECT_EQ(*job->outputPath, inMusic(skipKnown ? QStringLiteral("Lied 3.mp3") : QStringLiteral("Lied 2.mp3")));
        EXPECT_EQ(test::readBytes(inMusic(QStringLiteral("Lied.mp3"))), other);
        EXPECT_TRUE(job->analysis);
        pipeline.reset();
        store.reset();
        QFile::remove(QDir(folder).filePath(QStringLiteral("library.json")));
    }
    // No scratch file of the encoder is left behind.
    EXPECT_EQ(QDir(music).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(ImportPipelineTest, SkipKnownReusesAFileOnlyWhenItHoldsTheSameAudio) {
    settings.setSkipKnown(true);
    makeTrack(source(QStringLiteral("Lied.ogg")), {QStringLiteral("-c:a"), QStringLiteral("libvorbis")});
    QDir().mkpath(source(QStringLiteral("kopie")));
    QFile::copy(source(QStringLiteral("Lied.ogg")), source(QStringLiteral("kopie/Lied.ogg")));
    open();
    importAndWait({source(QStringLiteral("Lied.ogg"))});
    importAndWait({source(QStringLiteral("kopie/Lied.ogg"))});

    const auto first = jobFor(source(QStringLiteral("Lied.ogg")));
    const auto second = jobFor(source(QStringLiteral("kopie/Lied.ogg")));
    ASSERT_EQ(second->state.kind, Job::State::done);
    EXPECT_EQ(second->outputPath, first->outputPath);
    EXPECT_TRUE(second->detail.startsWith(QStringLiteral("War schon vorhanden"))) << second->detail.toStdString();
    EXPECT_FALSE(second->analysis) << "nothing of this run is stored";
    EXPECT_EQ(QDir(music).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ImportPipelineTest, TakeOversOfTheSameNameGetNumbersAndSubfoldersStayInside) {
    makeTrack(source(QStringLiteral("Gleich.wav")));
    QDir().mkpath(source(QStringLiteral("b")));
    makeOtherTrack(source(QStringLiteral("b/Gleich.wav")));
    open();
    // Both start together and choose the same name at the same moment.
    importAndWait({source(QStringLiteral("Gleich.wav")), source(QStringLiteral("b/Gleich.wav"))});
    const auto a = jobFor(source(QStringLiteral("Gleich.wav")));
    const auto b = jobFor(source(QStringLiteral("b/Gleich.wav")));
    ASSERT_EQ(a->state.kind, Job::State::done) << a->detail.toStdString();
    ASSERT_EQ(b->state.kind, Job::State::done) << b->detail.toStdString();
    EXPECT_EQ(QSet<QString>({*a->outputPath, *b->outputPath}),
              QSet<QString>({inMusic(QStringLiteral("Gleich.wav")), inMusic(QStringLiteral("Gleich 2.wav"))}));
    EXPECT_EQ(test::readBytes(*a->outputPath), test::readBytes(source(QStringLiteral("Gleich.wav"))));

    Job climbing = Job::make(source(QStringLiteral("Gleich.wav")), QStringLiteral("Gleich"));
    climbing.isImport = true;
    climbing.subfolder = QStringLiteral("../../draußen");
    const QUuid id = queue(climbing);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    const auto placed = store->job(id);
    ASSERT_EQ(placed->state.kind, Job::State::done) << placed->detail.toStdString();
    const QString parent = QFileInfo(QFileInfo(*placed->outputPath).absolutePath()).absolutePath();
    EXPECT_EQ(parent, QFileInfo(music).absoluteFilePath());
}

TEST_F(ImportPipelineTest, AFileAlreadyAtItsPlaceIsNotCopied) {
    QDir().mkpath(music);
    makeTrack(inMusic(QStringLiteral("Hier.wav")));
    open();
    importAndWait({inMusic(QStringLiteral("Hier.wav"))});
    const auto job = jobFor(inMusic(QStringLiteral("Hier.wav")));
    ASSERT_EQ(job->state.kind, Job::State::done);
    EXPECT_EQ(job->outputPath, inMusic(QStringLiteral("Hier.wav")));
    EXPECT_EQ(QDir(music).entryList(QDir::Files).size(), 1);
}

// ---------------------------------------------------------------- tool failures

TEST_F(ImportPipelineTest, AFullDiskThatFfmpegReportsAsSuccessFailsTheConversion) {
    // ffmpeg 5.1 ends with status 0 when the disk runs full; this stand-in does the same
    // for the encode and passes every other run to the real program.
    const QString fake = QDir(folder).filePath(QStringLiteral("ffmpeg"));
    const QString real = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    test::writeBytes(fake, QStringLiteral("#!/bin/sh\n"
                                          "for a in \"$@\"; do case \"$a\" in *.partial-*) out=\"$a\";; esac; done\n"
                                          "if [ -n \"$out\" ]; then printf 'ab' > \"$out\"; "
                                          "echo \"$out: No space left on device\" >&2; echo 'Conversion failed!' >&2; exit 0; fi\n"
                                          "exec %1 \"$@\"\n")
                               .arg(real)
                               .toUtf8());
    QFile(fake).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    makeTrack(source(QStringLiteral("Voll.ogg")), {QStringLiteral("-c:a"), QStringLiteral("libvorbis")});
    ImportPipeline::Services services;
    services.findTool = [fake](const QString&) { return std::optional<QString>(fake); };
    open(services);
    importAndWait({source(QStringLiteral("Voll.ogg"))});

    const auto job = jobFor(source(QStringLiteral("Voll.ogg")));
    EXPECT_EQ(job->state, Job::State::failedWith(QStringLiteral("Kein Speicherplatz mehr frei.")));
    EXPECT_FALSE(job->outputPath);
    EXPECT_TRUE(QDir(music).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ImportPipelineTest, CancellingDuringTheMeasurementEndsTheJobWithoutAFile) {
    const QString slow = QDir(folder).filePath(QStringLiteral("ffmpeg"));
    test::writeBytes(slow, QStringLiteral("#!/bin/sh\nsleep 20\nexec %1 \"$@\"\n")
                               .arg(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")))
                               .toUtf8());
    QFile(slow).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    makeTrack(source(QStringLiteral("Stopp.wav")));
    ImportPipeline::Services services;
    services.findTool = [slow](const QString&) { return std::optional<QString>(slow); };
    services.readTrackInfo = [](const QString&, const QString&, const QUuid&) { return TrackInfo{}; };
    open(services);
    ASSERT_EQ(store->importFiles({source(QStringLiteral("Stopp.wav"))}, false), 1);
    const QUuid id = store->jobs().front().id;
    ASSERT_TRUE(waitUntil([&] { return store->job(id)->detail == QStringLiteral("Analysiere Lautstärke …"); }));
    QElapsedTimer clock;
    clock.start();
    store->cancelJobs({id});
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 10000));
    EXPECT_LT(clock.elapsed(), 5000) << "the tool is stopped, not waited for";
    EXPECT_EQ(store->job(id)->state.kind, Job::State::cancelled);
    EXPECT_FALSE(QDir(music).exists() && !QDir(music).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ImportPipeline::scratchFolder(id)));
}

TEST_F(ImportPipelineTest, WithoutFfmpegEveryFileIsTakenOverUnanalysed) {
    makeTrack(source(QStringLiteral("Roh.ogg")), {QStringLiteral("-c:a"), QStringLiteral("libvorbis")});
    ImportPipeline::Services services;
    services.findTool = [](const QString&) { return std::optional<QString>(); };
    services.readTrackInfo = [](const QString&, const QString&, const QUuid&) { return TrackInfo{}; };
    open(services);
    importAndWait({source(QStringLiteral("Roh.ogg"))});
    const auto job = jobFor(source(QStringLiteral("Roh.ogg")));
    ASSERT_EQ(job->state.kind, Job::State::done);
    EXPECT_EQ(job->outputPath, inMusic(QStringLiteral("Roh.ogg")));
    EXPECT_FALSE(job->analysis);
}

// ---------------------------------------------------------------- completion rules

TEST_F(ImportPipelineTest, FinishingAJobFollowsTheCancelMarkAndComposesItsDetail) {
    int credited = 0;
    ImportPipeline::Services services;
    services.recordDownload = [&](int points, double, bool) { credited += points; };
    open(services, false);
    Job a = Job::make(source(QStringLiteral("a.mp3")), QStringLiteral("A"));
    a.state = Job::State::converting;
    a.outputPath = inMusic(QStringLiteral("A.mp3"));
    a.analysis = AudioAnalysis{};
    a.analysis->gain = 1.5;
    Job b = a;
    b.id = QUuid::createUuid();
    b.detail = QStringLiteral("War schon vorhanden");
    b.analysis.reset();
    Job c = a;
    c.id = QUuid::createUuid();
    c.outputPath.reset();
    c.analysis.reset();
    store->setJobs({a, b, c});

    pipeline->finishJob(a.id, Job::State::done);
    pipeline->finishJob(b.id, Job::State::done);
    pipeline->finishJob(c.id, Job::State::done);
    EXPECT_EQ(store->job(a.id)->detail, QStringLiteral("A.mp3 · ") + store->job(a.id)->analysis->summaryText());
    EXPECT_EQ(store->job(b.id)->detail, QStringLiteral("War schon vorhanden"));
    EXPECT_EQ(store->job(c.id)->detail, QStringLiteral("Gespeichert"));
    EXPECT_EQ(credited, 20) << "a file that was there already earns nothing";
    std::vector<Job> jobs;

    Job placeholder = Job::make(QStringLiteral("https://example.org/") + QString(80, u'x') + QStringLiteral("?q=1"),
                                QStringLiteral("Import über Add-in"));
    placeholder.isPlaceholder = true;
    placeholder.state = Job::State::resolving;
    jobs = store->jobs().toVector();
    jobs.push_back(placeholder);
    store->setJobs(jobs);
    pipeline->finishJob(placeholder.id, Job::State::failedWith(QStringLiteral("kaputt")));
    EXPECT_EQ(store->job(placeholder.id)->title, QStringLiteral("example.org/") + QString(58, u'x') + QChar(0x2026));
    EXPECT_EQ(store->job(placeholder.id)->detail, QStringLiteral("kaputt"));
}

TEST_F(ImportPipelineTest, LiveImportsAnnounceOnlyPlayableResultsAndAnalyseOneAtATime) {
    std::atomic<int> running{0}, most{0}, analysed{0};
    ImportPipeline::Services services;
    services.analyzeForDecks = [&](const QUuid&, const QString&, std::optional<double>) {
        most = std::max(most.load(), ++running);
        QThread::msleep(50);
        --running;
        ++analysed;
    };
    open(services, false);
    QDir().mkpath(music);
    std::vector<Job> jobs;
    for (const QString& name : {QStringLiteral("Eins.mp3"), QStringLiteral("Zwei.mp3"), QStringLiteral("Drei.ogg")}) {
        Job j = Job::make(source(name), name);
        j.state = Job::State::converting;
        j.outputPath = inMusic(name);
        test::writeBytes(*j.outputPath, "x");
        jobs.push_back(j);
    }
    store->setJobs(jobs);
    pipeline->takeOverLiveRequest(QUuid(), {jobs[0].id, jobs[1].id, jobs[2].id});
    pipeline->finishJob(jobs[0].id, Job::State::done);
    pipeline->finishJob(jobs[1].id, Job::State::done);
    EXPECT_EQ(pipeline->pulse().state().ready->serial, 2);
    EXPECT_EQ(pipeline->pulse().state().ready->id, jobs[1].id);
    pipeline->finishJob(jobs[2].id, Job::State::done);
    EXPECT_EQ(pipeline->pulse().state().ready->id, jobs[1].id) << "an Ogg file is not playable";
    EXPECT_TRUE(store->liveJobs().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return analysed == 2 && !pipeline->deckAnalysisRunning(); }, 5000));
    EXPECT_EQ(most.load(), 1);
}

TEST_F(ImportPipelineTest, ProgressPassesAtMostEveryFifthOfASecondButAlwaysAtTheEnd) {
    open({}, false);
    const QUuid id = QUuid::createUuid();
    EXPECT_TRUE(pipeline->shouldPublishProgress(id, false));
    EXPECT_FALSE(pipeline->shouldPublishProgress(id, false));
    EXPECT_TRUE(pipeline->shouldPublishProgress(id, true));
    clock.advance(199);
    EXPECT_FALSE(pipeline->shouldPublishProgress(id, false));
    clock.advance(1);
    EXPECT_TRUE(pipeline->shouldPublishProgress(id, false));
    store->setLiveMode(true);
    clock.advance(499);
    EXPECT_FALSE(pipeline->shouldPublishProgress(id, false));
    clock.advance(1);
    EXPECT_TRUE(pipeline->shouldPublishProgress(id, false));
    store->setLiveMode(false);
}

// ---------------------------------------------------------------- summaries

TEST(ImportRunTest, ProgressEstimateAndRemainingTime) {
    ImportRun::Inputs in;
    in.completedSinceIdle = 2;
    in.failedSinceIdle = 1;
    in.counts.active = 1;
    in.counts.queued = 2;
    in.counts.runningProgress = 0.9;
    in.counts.failed = 1;
    in.runStarted = Date(1000);
    Job running = Job::make(QStringLiteral("/x.mp3"), QStringLiteral("Läuft"));
    running.state = Job::State::converting;
    running.detail = QStringLiteral("Wandle in MP3 um …");
    const auto s = ImportRun::compute(in, {Job::make(QStringLiteral("/y.mp3"), QStringLiteral("Wartet")), running},
                                      Date(1060));
    EXPECT_EQ(s.total, 6);
    EXPECT_DOUBLE_EQ(s.progress, 0.65);
    // 30 s per finished track × (3 − 0.9) = 63 → 65.
    EXPECT_EQ(s.remaining, 65.0);
    EXPECT_EQ(s.title, QStringLiteral("Läuft"));
    EXPECT_EQ(s.detail, QStringLiteral("Wandle in MP3 um …"));
    EXPECT_EQ(s.retryable, 1);
    EXPECT_TRUE(s.hasEntries);

    in.completedSinceIdle = 0;
    EXPECT_FALSE(ImportRun::compute(in, {}, Date(1060)).remaining);
    EXPECT_EQ(ImportRun::compute({}, {}, Date(0)), ImportRun::State{});

    const std::vector<std::pair<double, QString>> texts{
        {30, QStringLiteral("noch etwa 30 Sekunden")}, {85, QStringLiteral("noch etwa 85 Sekunden")},
        {90, QStringLiteral("noch etwa 2 Minuten")},   {150, QStringLiteral("noch etwa 3 Minuten")}};
    for (const auto& [seconds, text] : texts) {
        ImportRun::State state;
        state.remaining = seconds;
        EXPECT_EQ(state.remainingText(), text);
    }
}

TEST(ImportPulseTest, ShowsTheRunningLiveJobAndKeepsItsNotices) {
    Job waiting = Job::make(QStringLiteral("/a.mp3"), QStringLiteral("A"));
    waiting.state = Job::State::queued;
    Job loading = Job::make(QStringLiteral("https://example.org/b"), QStringLiteral("B"));
    loading.state = Job::State::downloading;
    loading.progress = 0.456;
    Job other = Job::make(QStringLiteral("/c.mp3"), QStringLiteral("C"));
    other.state = Job::State::converting;
    ImportPulse::State previous;
    previous.ready = ImportPulse::Ready{other.id, QStringLiteral("C"), 3};
    const auto s = ImportPulse::compute({other, waiting, loading}, {loading.id}, {waiting.id}, previous);
    EXPECT_EQ(s.active, 2);
    EXPECT_EQ(s.title, QStringLiteral("B"));
    EXPECT_EQ(s.phase, QStringLiteral("Lädt"));
    EXPECT_DOUBLE_EQ(s.progress, 0.46);
    EXPECT_EQ(s.ready, previous.ready);

    loading.isPlaceholder = true;
    loading.state = Job::State::resolving;
    loading.progress = -1;
    const auto resolving = ImportPulse::compute({loading}, {loading.id}, {}, {});
    EXPECT_EQ(resolving.title, QStringLiteral("Link wird gelesen"));
    EXPECT_EQ(resolving.phase, QStringLiteral("Liest"));
    EXPECT_EQ(resolving.progress, -1);
}

}  // namespace
}  // namespace marovelle
