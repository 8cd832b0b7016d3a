#include <QDateTime>
#include <QFileInfo>

#include "library/store/StoreFixture.h"

namespace marovelle::test {
namespace {

using LibraryDocumentTest = StoreFixture;

TEST_F(LibraryDocumentTest, MissingDocumentStartsEmptyAndTheFirstChangeWritesIt) {
    LibraryManager& s = open();
    EXPECT_TRUE(s.libraryReadable());
    EXPECT_FALSE(s.lastMessage());
    EXPECT_TRUE(s.jobs().empty());

    s.createPlaylist(QStringLiteral("Set"), {});
    ASSERT_TRUE(waitForSave());
    const QJsonObject doc = document();
    EXPECT_EQ(doc.value(QStringLiteral("version")).toInt(), 1);
    EXPECT_EQ(doc.value(QStringLiteral("playlists")).toArray().size(), 1);
    EXPECT_TRUE(doc.value(QStringLiteral("preparationAccounts")).isObject());
    for (const char* key : {"folders", "smartPlaylists", "legacyPreparationOwner"})
        EXPECT_FALSE(doc.contains(QLatin1StringView(key))) << key;
}

TEST_F(LibraryDocumentTest, DefaultPathIsTheDataFolder) {
    LibraryManager s(settings, work);
    EXPECT_EQ(s.libraryPath(), QDir(AppSettings::dataFolder()).filePath(QStringLiteral("library.json")));
}

TEST_F(LibraryDocumentTest, ABurstOfChangesIsWrittenOnce0_6sAfterTheLast) {
    LibraryManager& s = open();
    QSignalSpy saves(&s, &LibraryManager::librarySaved);
    const qint64 start = clock.now();
    for (int i = 0; i < 10; ++i) {
        s.createFolder(QStringLiteral("F%1").arg(i));
        clock.advance(50);
    }
    EXPECT_EQ(clock.nextDue(), start + 450 + 600) << "one save, 0.6 s after the last change";
    clock.advance(599 - 50);
    EXPECT_FALSE(QFileInfo::exists(path));
    clock.advance(1);
    ASSERT_TRUE(saves.wait(3000));
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(saves.first().first().toBool(), true);
    EXPECT_EQ(clock.scheduled(), 0) << "nothing more to write";
    EXPECT_EQ(document().value(QStringLiteral("folders")).toArray().size(), 10);
}

TEST_F(LibraryDocumentTest, EverythingSurvivesASaveAndALoad) {
    LibraryManager& s = open();
    Job a = track(QStringLiteral("A"));
    a.rating = 5;
    a.dj = DJMemory{};
    a.dj->gridOffset = 0.25;
    Job b = track(QStringLiteral("B"));
    s.setJobs({a, b});
    const QUuid folder = s.createFolder(QStringLiteral("Club"));
    const QUuid playlist = s.createPlaylist(QStringLiteral("Set"), {b.id, a.id}, folder);
    SmartPlaylist smart{QUuid::createUuid(), QStringLiteral("Schnell"), QStringLiteral("bpm>128"), {}, {}, Date(1000)};
    s.setSmartPlaylists({smart});
    s.saveLibrary(true);

    const std::vector<Job> jobs = s.jobs().toVector();
    const std::vector<UserPlaylist> playlists = s.playlists();
    LibraryManager& again = open();
    EXPECT_EQ(again.jobs(), jobs);
    EXPECT_EQ(again.playlists(), playlists);
    ASSERT_EQ(again.folders().size(), 1u);
    EXPECT_EQ(again.playlist(playlist)->folderID, folder);
    EXPECT_EQ(again.smartPlaylists(), std::vector<SmartPlaylist>{smart});
    EXPECT_EQ(again.counts().done, 2);
}

// A library that failed to read is never overwritten in this run.
struct Unreadable {
    const char* name;
    QByteArray bytes;
    bool copyBlocked;
};

class UnreadableLibraryTest : public StoreFixture, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableLibraryTest, IsCopiedAsideAndNeverOverwritten) {
    const Unreadable& c = GetParam();
    writeFile(path, c.bytes);
    if (c.copyBlocked) {
        // Folders in the way of every copy name of the next seconds.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int s = -1; s < 6; ++s)
            QDir(folder).mkdir(QStringLiteral("library-unlesbar-%1.json")
                                   .arg(now.addSecs(s).toString(QStringLiteral("yyyyMMdd'T'HHmmss"))));
    }
    LibraryManager& s = open();
    EXPECT_FALSE(s.libraryReadable());
    ASSERT_TRUE(s.lastMessage());

    const QStringList copies = QDir(folder).entryList({QStringLiteral("library-unlesbar-*.json")}, QDir::Files);
    if (c.copyBlocked) {
        EXPECT_TRUE(copies.isEmpty());
        EXPECT_FALSE(s.lastMessage()->contains(QStringLiteral("library-unlesbar-")));
        EXPECT_TRUE(s.lastMessage()->contains(QStringLiteral("nichts überschrieben")));
    } else {
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^library-unlesbar-\\d{8}T\\d{6}\\.json$"))
                        .match(copies.first())
                        .hasMatch());
        EXPECT_EQ(readFile(QDir(folder).filePath(copies.first())), c.bytes);
        EXPECT_EQ(*s.lastMessage(), QStringLiteral("Die Bibliothek konnte nicht gelesen werden. Eine Sicherung liegt "
                                                    "unter %1; es wird nichts überschrieben.")
                                        .arg(copies.first()));
    }

    s.createPlaylist(QStringLiteral("Neu"), {});
    s.saveLibrary(true);
    clock.advance(1000);
    EXPECT_EQ(readFile(path), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableLibraryTest,
                         ::testing::Values(Unreadable{"garbage", QByteArray("\x01\x02 kein JSON {"), false},
                                           Unreadable{"wrongShape", R"({"jobs":5,"playlists":[]})", false},
                                           Unreadable{"versionNotANumber", R"({"version":"1","jobs":[],"playlists":[]})", false},
                                           Unreadable{"copyBlocked", R"({"jobs":[{"id":1}],"playlists":[]})", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryDocumentTest, ADocumentThatCannotBeReadIsLeftAloneWithoutACopy) {
    QDir().mkpath(path);  // a folder where the file should be
    LibraryManager& s = open();
    EXPECT_FALSE(s.libraryReadable());
    ASSERT_TRUE(s.lastMessage());
    EXPECT_TRUE(s.lastMessage()->startsWith(QStringLiteral("Die Bibliothek ließ sich nicht lesen (")));
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("library-unlesbar-*")}).isEmpty());
    s.createFolder(QStringLiteral("X"));
    s.saveLibrary(true);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(LibraryDocumentTest, ALibraryOfANewerVersionIsRefusedAndLeftAsItIs) {
    const struct {
        const char* what;
        QByteArray bytes;
        int version;
    } cases[] = {
        {"readable by us", R"({"version":2,"jobs":[],"playlists":[]})", 2},
        {"in a shape we do not know", R"({"version":7,"jobs":{"neu":true}})", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.bytes);
        LibraryManager& s = open();
        EXPECT_FALSE(s.libraryReadable());
        ASSERT_TRUE(s.lastMessage());
        EXPECT_EQ(*s.lastMessage(), QStringLiteral("Die Bibliothek stammt aus einer neueren Version von Marovelle (Format %1). "
                                                    "Sie bleibt unverändert, und es wird nichts überschrieben.")
                                        .arg(c.version));
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("library-unlesbar-*")}).isEmpty());
        s.createPlaylist(QStringLiteral("Neu"), {});
        s.saveLibrary(true);
        clock.advance(1000);
        EXPECT_EQ(readFile(path), c.bytes);
    }
}

TEST_F(LibraryDocumentTest, LenientPartsAndAbsentKeysLoad) {
    writeDocument(R"({"jobs":[],"playlists":[],"folders":5,
                      "smartPlaylists":[{"id":"00000000-0000-0000-0000-000000000001","query":"a"},{"broken":true}]})");
    LibraryManager& s = open();
    EXPECT_TRUE(s.libraryReadable());
    EXPECT_TRUE(s.folders().empty());
    EXPECT_EQ(s.smartPlaylists().size(), 1u);
    EXPECT_FALSE(s.queuePaused());
    EXPECT_TRUE(s.preparationAccounts().empty());
}

TEST_F(LibraryDocumentTest, RestoreAfterAnUndecodableStartWritesTheBackupAndSavingWorksAgain) {
    writeFile(path, "kaputt");
    const QString backup = QDir(folder).filePath(QStringLiteral("backup.json"));
    writeFile(backup, R"({"jobs":[],"playlists":[{"id":"00000000-0000-0000-0000-000000000002","name":"Alt","trackIDs":[],"created":0}]})");
    int restoreBackups = 0;
    LibraryManager::Hooks hooks;
    hooks.backupBeforeRestore = [&] { ++restoreBackups; };
    LibraryManager& s = open(hooks);

    const QString corrupt = QDir(folder).filePath(QStringLiteral("corrupt.json"));
    writeFile(corrupt, "{");
    EXPECT_EQ(s.restoreLibrary(corrupt).kind, LibraryManager::RestoreOutcome::unreadable);

    const auto outcome = s.restoreLibrary(backup);
    EXPECT_EQ(outcome, (LibraryManager::RestoreOutcome{LibraryManager::RestoreOutcome::restored, 0, 1}));
    EXPECT_EQ(restoreBackups, 0) << "the unreadable document was not backed up";
    EXPECT_TRUE(s.libraryReadable());
    EXPECT_EQ(readFile(path), readFile(backup));

    s.createPlaylist(QStringLiteral("Neu"), {});
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(document().value(QStringLiteral("playlists")).toArray().size(), 2);
}

TEST_F(LibraryDocumentTest, RestoreIsRefusedWhileImportingOrLive) {
    LibraryManager& s = open();
    const QString backup = QDir(folder).filePath(QStringLiteral("backup.json"));
    writeFile(backup, R"({"jobs":[],"playlists":[]})");
    s.setLiveMode(true);
    EXPECT_EQ(s.restoreLibrary(backup).kind, LibraryManager::RestoreOutcome::liveModeActive);
    s.setLiveMode(false);
    Job queued = Job::make(QStringLiteral("/x.mp3"), QStringLiteral("X"));
    s.setJobs({queued});
    EXPECT_EQ(s.restoreLibrary(backup).kind, LibraryManager::RestoreOutcome::importsRunning);
    EXPECT_EQ(s.jobs().size(), 1u);
}

TEST_F(LibraryDocumentTest, TerminationWritesAtOnceAndStopsSaving) {
    LibraryManager& s = open();
    s.createPlaylist(QStringLiteral("Set"), {});
    s.prepareForTermination();
    EXPECT_EQ(document().value(QStringLiteral("playlists")).toArray().size(), 1);
    s.createPlaylist(QStringLiteral("Spät"), {});
    EXPECT_EQ(clock.scheduled(), 0) << "no save is waiting";
}

TEST_F(LibraryDocumentTest, AFailedFinalSaveIsNoticedBeforeTheApplicationGoes) {
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "a folder where the file goes" : "written");
        QDir(path).removeRecursively();
        QFile::remove(path);
        QStringList notices;
        LibraryManager::Hooks hooks;
        hooks.postNotice = [&](const QString& title, const QString& body) { notices << title << body; };
        LibraryManager& s = open(std::move(hooks));
        s.createPlaylist(QStringLiteral("Set"), {});
        if (blocked)
            QDir().mkpath(path);
        s.prepareForTermination();
        if (blocked) {
            EXPECT_EQ(notices, (QStringList{QStringLiteral("Bibliothek nicht gesichert"),
                                            QStringLiteral("Beim Beenden ließ sich „library.json“ nicht schreiben. Die "
                                                           "Änderungen seit der letzten Sicherung fehlen darin.")}));
        } else {
            EXPECT_TRUE(notices.isEmpty());
            EXPECT_EQ(document().value(QStringLiteral("playlists")).toArray().size(), 1);
        }
        store.reset();
    }
}

// --- applying a loaded snapshot

TEST_F(LibraryDocumentTest, LoadingRepairsUnfinishedJobsMissingFilesAndPlaylists) {
    Job resumed = Job::make(QStringLiteral("/in/a.wav"), QStringLiteral("Resume"));
    resumed.isImport = true;
    resumed.state = Job::State::converting;
    resumed.progress = 0.7;
    Job link = Job::make(QStringLiteral("https://example.org/x"), QStringLiteral("Link"));
    link.isPlaceholder = true;
    link.state = Job::State::downloading;
    Job failedLink = link;
    failedLink.id = QUuid::createUuid();
    failedLink.state = Job::State::failedWith(QStringLiteral("weg"));
    failedLink.progress = 0.3;
    Job adopted = track(QStringLiteral("Adopted"));
    adopted.isImport = false;
    adopted.url = QStringLiteral("https://example.org/y");
    adopted.thumbnailURL = QUrl(QStringLiteral("https://example.org/cover.jpg"));
    Job localCover = track(QStringLiteral("Local"));
    localCover.isImport = false;
    localCover.thumbnailURL = QUrl::fromLocalFile(QStringLiteral("/tmp/cover.jpg"));
    std::vector<Job> gone;
    for (int i = 0; i < 3; ++i) {
        Job g = track(QStringLiteral("Gone%1").arg(i));
        QFile::remove(*g.outputPath);
        gone.push_back(g);
    }
    Job noPath = Job::make(QStringLiteral("x"), QStringLiteral("NoPath"));
    noPath.state = Job::State::done;
    noPath.isImport = true;
    const QUuid deleted = QUuid::createUuid();
    SmartPlaylist smart{QUuid::createUuid(), QStringLiteral("S"), QStringLiteral("a"), {}, {}, Date(1)};
    SmartPlaylist twin = smart;
    twin.name = QStringLiteral("Zwilling");

    LibrarySnapshot snapshot;
    snapshot.jobs = {resumed, link, failedLink, adopted, localCover, gone[0], gone[1], noPath};
    UserPlaylist p = UserPlaylist::make(QStringLiteral("P"), {deleted, resumed.id, deleted, adopted.id});
    snapshot.playlists = {p};
    snapshot.smartPlaylists = std::vector<SmartPlaylist>{smart, twin};
    writeFile(path, compactJson(snapshot.toJson()));

    LibraryManager& loaded = open();
    const auto find = [&](const QUuid& id) { return *loaded.job(id); };
    EXPECT_EQ(find(resumed.id).state, Job::State::queued);
    EXPECT_EQ(find(resumed.id).progress, 0);
    EXPECT_EQ(find(resumed.id).detail, QStringLiteral("Wird fortgesetzt"));
    for (const QUuid& id : {link.id, failedLink.id}) {
        const Job j = find(id);
        EXPECT_EQ(j.state, Job::State::cancelled);
        EXPECT_TRUE(j.url.isEmpty());
        EXPECT_FALSE(j.isPlaceholder);
        EXPECT_EQ(j.detail,
                  QStringLiteral("Alte Quellen-Aufgabe beendet. Deine vorhandenen Audiodateien bleiben erhalten."));
    }
    EXPECT_EQ(find(link.id).progress, 0);
    EXPECT_EQ(find(failedLink.id).progress, 0.3) << "progress of a failed job stays";
    EXPECT_TRUE(find(adopted.id).isImport);
    EXPECT_EQ(find(adopted.id).url, *adopted.outputPath);
    EXPECT_FALSE(find(adopted.id).thumbnailURL);
    EXPECT_EQ(find(localCover.id).thumbnailURL, localCover.thumbnailURL);
    EXPECT_TRUE(find(gone[0].id).fileMissing);
    EXPECT_TRUE(find(noPath.id).fileMissing);

    EXPECT_EQ(loaded.playlists().front().trackIDs, (std::vector<QUuid>{resumed.id, adopted.id}));
    EXPECT_EQ(loaded.smartPlaylists(), std::vector<SmartPlaylist>{smart});
    EXPECT_EQ(loaded.lastMessage(),
              QStringLiteral("3 Titel liegen nicht mehr an ihrem Ort. Sie bleiben mit Cues, Raster und Playlists erhalten."));
    EXPECT_TRUE(loaded.showsMissingNotice());
    loaded.setLastMessage(QStringLiteral("Etwas anderes"));
    EXPECT_FALSE(loaded.showsMissingNotice());
}

TEST_F(LibraryDocumentTest, LoadingRepairsTheFolderTree) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    LibrarySnapshot snapshot;
    // A and B point at each other; C names a folder that does not exist.
    snapshot.folders = std::vector<PlaylistFolder>{{a, QStringLiteral("A"), b, Date(0)},
                                                   {b, QStringLiteral("B"), a, Date(0)},
                                                   {a, QStringLiteral("A2"), {}, Date(0)},
                                                   {c, QStringLiteral("C"), QUuid::createUuid(), Date(0)}};
    UserPlaylist p = UserPlaylist::make(QStringLiteral("P"), {});
    p.folderID = QUuid::createUuid();
    snapshot.playlists = {p};
    writeFile(path, compactJson(snapshot.toJson()));
    LibraryManager& s = open();
    ASSERT_EQ(s.folders().size(), 3u);
    EXPECT_FALSE(s.folders()[0].parentID) << "the cycle is cut at its first folder";
    EXPECT_EQ(s.folders()[1].parentID, a);
    EXPECT_FALSE(s.folders()[2].parentID);
    EXPECT_FALSE(s.playlists().front().folderID);
}

TEST_F(LibraryDocumentTest, LoadingCutsFolderChainsDeeperThan32) {
    std::vector<PlaylistFolder> chain;
    for (int i = 0; i < 34; ++i) {
        chain.push_back({QUuid::createUuid(), QStringLiteral("F%1").arg(i),
                         i ? std::optional<QUuid>(chain.back().id) : std::nullopt, Date(0)});
    }
    LibrarySnapshot snapshot;
    snapshot.folders = chain;
    writeFile(path, compactJson(snapshot.toJson()));
    LibraryManager& s = open();
    EXPECT_EQ(s.folders()[32].parentID, chain[31].id);
    EXPECT_FALSE(s.folders()[33].parentID);
}

TEST_F(LibraryDocumentTest, NoMissingFilesClearsTheMessageAndAQueuedImportStartsTheQueueLater) {
    Job resumed = Job::make(QStringLiteral("/in/a.wav"), QStringLiteral("Resume"));
    resumed.isImport = true;
    resumed.state = Job::State::downloading;
    LibrarySnapshot snapshot;
    snapshot.jobs = {resumed};
    snapshot.queuePaused = true;
    writeFile(path, compactJson(snapshot.toJson()));
    LibraryManager& s = open();
    EXPECT_FALSE(s.lastMessage());
    EXPECT_TRUE(s.queuePaused());
    EXPECT_TRUE(s.isImporting());

    snapshot.queuePaused = false;
    writeFile(path, compactJson(snapshot.toJson()));
    std::vector<QUuid> runs;
    LibraryManager::Hooks hooks;
    hooks.runImport = [&](const QUuid& id) { runs.push_back(id); };
    open(hooks, true);
    clock.advance(1199);
    QCoreApplication::processEvents();
    EXPECT_TRUE(runs.empty());
    clock.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, std::vector<QUuid>{resumed.id}) << "the queue starts 1.2 s after the load";
}

TEST_F(LibraryDocumentTest, ARestoreDropsTheDelayedStepsOfTheLoad) {
    Job resumed = Job::make(QStringLiteral("/in/a.wav"), QStringLiteral("Resume"));
    resumed.isImport = true;
    LibrarySnapshot snapshot;
    snapshot.jobs = {resumed};
    writeFile(path, compactJson(snapshot.toJson()));
    const QString backup = QDir(folder).filePath(QStringLiteral("backup.json"));
    writeFile(backup, R"({"jobs":[],"playlists":[]})");
    LibraryManager& s = open({}, true);
    s.pauseQueue();
    s.cancelAllImports();
    EXPECT_EQ(s.restoreLibrary(backup).kind, LibraryManager::RestoreOutcome::restored);
    s.saveLibrary(true);
    EXPECT_EQ(clock.scheduled(), 0) << "neither the queue start nor the post-load pass is left";
}

// --- DJ memory buffer

struct TempoCase {
    double ratio;
    std::optional<bool> manual;
    bool corrected;
};

class PendingTempoTest : public StoreFixture, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(PendingTempoTest, AnAutomaticGridMendsAHalfOrDoubleAnalysisTempo) {
    LibraryManager& s = open();
    Job j = track(QStringLiteral("T"));
    j.analysis = AudioAnalysis{};
    j.analysis->bpm = 64;
    s.setJobs({j});
    DJMemory m;
    m.gridOffset = 0.1;
    m.bpm = 64 * GetParam().ratio;
    m.gridIsManual = GetParam().manual;
    s.setDJMemory(m, j.id);
    s.flushPendingMemory();
    EXPECT_EQ(s.job(j.id)->dj, m);
    EXPECT_EQ(*s.job(j.id)->analysis->bpm, GetParam().corrected ? *m.bpm : 64.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PendingTempoTest,
                         ::testing::Values(TempoCase{2.02, false, true}, TempoCase{2.04, false, false},
                                           TempoCase{0.505, false, true}, TempoCase{0.51, false, false},
                                           TempoCase{2.0, true, false}, TempoCase{2.0, std::nullopt, false}));

TEST_F(LibraryDocumentTest, BufferedMemoryIsAppliedTwoAndAHalfSecondsAfterTheLastEdit) {
    LibraryManager& s = open();
    Job j = track(QStringLiteral("T"));
    s.setJobs({j});
    s.saveLibrary(true);  // a save would apply the buffer too
    DJMemory m;
    m.cuePoint = 3;
    s.setDJMemory(m, j.id);
    clock.advance(1000);
    m.cuePoint = 4;
    s.setDJMemory(m, j.id);
    clock.advance(2499);
    EXPECT_FALSE(s.job(j.id)->dj);
    clock.advance(1);
    EXPECT_EQ(s.job(j.id)->dj, m);
}

TEST_F(LibraryDocumentTest, WhileDJModeHoldsTheMemoryTheFlushOnlySavesIt) {
    LibraryManager& s = open();
    Job j = track(QStringLiteral("T"));
    s.setJobs({j});
    s.setHoldsDJMemory(true);
    DJMemory m;
    m.cuePoint = 12;
    s.setDJMemory(m, j.id);
    s.flushMemoryWork();
    EXPECT_FALSE(s.job(j.id)->dj);
    const QJsonArray saved = document().value(QStringLiteral("jobs")).toArray();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].toObject().value(QStringLiteral("dj")).toObject().value(QStringLiteral("cuePoint")).toDouble(), 12);

    s.setHoldsDJMemory(false);
    EXPECT_EQ(s.job(j.id)->dj, m);
    EXPECT_TRUE(s.pendingMemory().isEmpty());
}

}  // namespace
}  // namespace marovelle::test
