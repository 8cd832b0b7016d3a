#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPromise>

#include "library/addins/AddInFixture.h"
#include "library/addins/SourceURL.h"
#include "library/import/AddInDownloadImport.h"
#include "library/store/StoreFixture.h"
#include "platform/work/ManualClock.h"

namespace marovelle::test {
namespace {

using State = Job::State;

const QString kID = QStringLiteral("com.example.fetch");

InstalledAddIn provider(const QStringList& hosts = {QStringLiteral("music.example.com")}) {
    InstalledAddIn addIn;
    addIn.id = kID;
    addIn.folder = QStringLiteral("00000000-0000-0000-0000-00000000000A");
    addIn.manifest.id = kID;
    addIn.manifest.name = QStringLiteral("Beispiel");
    addIn.manifest.sourceHosts = std::vector<QString>(hosts.begin(), hosts.end());
    return addIn;
}

AddInCatalogItem item(const QString& link, const QString& title = QStringLiteral("Eins")) {
    return AddInCatalogItem{link, title, QStringLiteral("Künstler"), 201.5,
                            QStringLiteral("https://img.example.com/c.jpg"), true};
}

std::vector<AddInCatalogItem> items(int count) {
    std::vector<AddInCatalogItem> list;
    for (int i = 1; i <= count; ++i)
        list.push_back(item(QStringLiteral("https://music.example.com/t/%1").arg(i), QStringLiteral("Titel %1").arg(i)));
    return list;
}

class AddInDownloadImportTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        addIns = std::make_unique<AddInManager>(QDir(folder).filePath(QStringLiteral("AddIns")), work, clock);
        open();
        installed = {provider()};
    }
    void TearDown() override {
        importer.reset();
        StoreFixture::TearDown();
    }

    // The importer with the pipeline's steps recorded; `deliver` stands in for the add-in.
    AddInDownloadImport& importerWith(
        std::function<QFuture<AddInManager::DeliveredFiles>(const QString&, const QUuid&)> deliver = {}) {
        AddInDownloadImport::Pipeline pipeline;
        pipeline.finishJob = [this](const QUuid& id, const State& state) { finished.emplace_back(id, state); };
        pipeline.shouldPublishProgress = [this](const QUuid&, bool force) {
            forces.push_back(force);
            return force || gateOpen;
        };
        pipeline.isCancelled = [this](const QUuid& id) { return cancelled.contains(id); };
        pipeline.addLiveRequest = [this](const QUuid& id) { liveAdded.push_back(id); };
        pipeline.replaceLiveRequest = [this](const QUuid& id, const std::vector<QUuid>& ids) {
            liveReplaced.emplace_back(id, ids);
        };
        pipeline.importFromAddIn = std::move(deliver);
        pipeline.addInProviders = [this] { return installed; };
        importer = std::make_unique<AddInDownloadImport>(store->importQueue(), *store, *addIns, work, std::move(pipeline));
        return *importer;
    }
    // Delivered files inside the job's request folder, as an add-in leaves them.
    QStringList deliver(const QUuid& id, const QStringList& names) {
        const QString request = addIns->requestFolder(id);
        QDir().mkpath(request);
        QStringList files;
        for (const QString& name : names) {
            writeFile(request + u'/' + name, "audio " + name.toUtf8());
            files.append(request + u'/' + name);
        }
        return files;
    }
    // The clock follows real time meanwhile, for the polls of a real add-in's run.
    void awaitRun(QFuture<void> run) { EXPECT_TRUE(waitUntil([&] { return run.isFinished(); }, &clock, 10000)); }
    Job placeholder() {
        AddInCatalog catalog;
        catalog.collectionID = QStringLiteral("list-7");
        catalog.title = QStringLiteral("Sommer");
        const auto list = items(2);
        EXPECT_EQ(importerWith(runner).queueAddInItems({list[1]}, catalog, provider(), QUuid::createUuid(), false), 1);
        return store->jobs().back();
    }

    ManualClock clock;
    std::unique_ptr<AddInManager> addIns;
    std::unique_ptr<AddInDownloadImport> importer;
    std::vector<InstalledAddIn> installed;
    std::function<QFuture<AddInManager::DeliveredFiles>(const QString&, const QUuid&)> runner;
    std::vector<std::pair<QUuid, State>> finished;
    std::vector<bool> forces;
    bool gateOpen = true;
    QSet<QUuid> cancelled;
    std::vector<QUuid> liveAdded;
    std::vector<std::pair<QUuid, std::vector<QUuid>>> liveReplaced;
};

TEST_F(AddInDownloadImportTest, QueueingRefusesWholeSelectionsThatDoNotFit) {
    auto& importer = importerWith();
    const AddInCatalog catalog;
    const QUuid grant = QUuid::createUuid();
    auto duplicate = items(2);
    duplicate[1].sourceURL = duplicate[0].sourceURL;
    auto unavailable = items(2);
    unavailable[1].isAvailable = false;
    struct Case {
        const char* what;
        std::vector<AddInCatalogItem> items;
        InstalledAddIn addIn;
    };
    const std::vector<Case> cases{
        {"none", {}, provider()},
        {"101 items", items(101), provider()},
        {"a repeated link", duplicate, provider()},
        {"an unavailable item", unavailable, provider()},
        {"another host", {item(QStringLiteral("https://other.example.com/1"))}, provider()},
        {"not https", {item(QStringLiteral("http://music.example.com/1"))}, provider()},
        {"an upper-case manifest host", items(1), provider({QStringLiteral("Music.example.com")})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importer.queueAddInItems(c.items, catalog, c.addIn, grant, false), 0) << c.what;

    installed.front().enabled = false;
    EXPECT_EQ(importer.queueAddInItems(items(1), catalog, provider(), grant, false), 0) << "disabled";
    installed.clear();
    EXPECT_EQ(importer.queueAddInItems(items(1), catalog, provider(), grant, false), 0) << "not installed";
    EXPECT_TRUE(store->jobs().empty());

    // The link's host is compared in lower case.
    installed = {provider()};
    EXPECT_EQ(importer.queueAddInItems({item(QStringLiteral("https://MUSIC.Example.com/1"))}, catalog, provider(), grant,
                                       false),
              1);
}

TEST_F(AddInDownloadImportTest, PlaceholdersCarryTheItemTheCatalogAndTheGrant) {
    auto& importer = importerWith();
    const QUuid grant = QUuid::createUuid();
    const QUuid playlist = store->createPlaylist(QStringLiteral("Ziel"), {});
    AddInCatalog catalog;
    catalog.title = QStringLiteral("Sommer");
    catalog.collectionID = QStringLiteral("list-7");
    ASSERT_EQ(importer.queueAddInItems(items(5), catalog, provider(), grant, false, playlist), 5);

    ASSERT_EQ(store->jobs().size(), 5u);
    const Job& third = store->jobs()[2];
    EXPECT_TRUE(third.isPlaceholder);
    EXPECT_FALSE(third.isImport);
    EXPECT_EQ(third.url, QStringLiteral("https://music.example.com/t/3"));
    EXPECT_EQ(third.title, QStringLiteral("Titel 3"));
    EXPECT_EQ(third.artist, QStringLiteral("Künstler"));
    EXPECT_EQ(third.duration, 201.5);
    EXPECT_EQ(third.thumbnailURL, QUrl(QStringLiteral("https://img.example.com/c.jpg")));
    EXPECT_EQ(third.state, State(State::queued));
    EXPECT_EQ(third.detail, QStringLiteral("Beispiel"));
    EXPECT_EQ(third.playlistID, QStringLiteral("list-7"));
    EXPECT_EQ(third.playlistTitle, QStringLiteral("Sommer"));
    EXPECT_EQ(third.playlistIndex, 3);
    EXPECT_EQ(third.playlistCount, 5);
    EXPECT_EQ(addIns->grant(third.id), grant);
    EXPECT_EQ(store->playlist(playlist)->trackIDs.size(), 5u);
    EXPECT_TRUE(liveAdded.empty());

    // Without a collection no playlist fields.
    ASSERT_EQ(importer.queueAddInItems({item(QStringLiteral("https://music.example.com/x"))}, AddInCatalog(),
                                       provider(), grant, false),
              1);
    EXPECT_FALSE(store->jobs().back().playlistID);
    EXPECT_FALSE(store->jobs().back().playlistIndex);
}

TEST_F(AddInDownloadImportTest, LiveSelectionsStayWithinFourOpenLiveImports) {
    auto& importer = importerWith();
    const QUuid grant = QUuid::createUuid();
    // Three open live requests, and one that is done: only the open ones count.
    store->importViaAddIn({QStringLiteral("https://music.example.com/a"), QStringLiteral("https://music.example.com/b"),
                           QStringLiteral("https://music.example.com/c"), QStringLiteral("https://music.example.com/d")},
                          true);
    const QUuid done = store->jobs().back().id;
    store->updateJob(done, [](Job& j) { j.state = State::done; });
    EXPECT_EQ(importer.queueAddInItems(items(2), AddInCatalog(), provider(), grant, true), 0);
    EXPECT_EQ(importer.queueAddInItems(items(1), AddInCatalog(), provider(), grant, true), 1);
    ASSERT_EQ(liveAdded.size(), 1u);
    EXPECT_EQ(liveAdded[0], store->jobs().back().id);
}

TEST_F(AddInDownloadImportTest, DeliveredFilesReplaceThePlaceholderFromTheStagingFolder) {
    QStringList files;
    runner = [&](const QString& source, const QUuid& id) {
        EXPECT_EQ(source, QStringLiteral("https://music.example.com/t/2"));
        files = deliver(id, {QStringLiteral("a.mp3"), QStringLiteral("b.side.flac"), QStringLiteral("c.wav")});
        return QtFuture::makeReadyFuture(AddInManager::DeliveredFiles(files));
    };
    store->setJobs({Job::make(QStringLiteral("/x/first.mp3"), QStringLiteral("first"))});
    const Job queued = placeholder();
    store->setJobs([&] {
        auto jobs = store->jobs().toVector();
        jobs.push_back(Job::make(QStringLiteral("/x/last.mp3"), QStringLiteral("last")));
        return jobs;
    }());

    awaitRun(importer->importThroughAddIn(queued, queued.url, true));
    EXPECT_TRUE(finished.empty());
    const auto& jobs = store->jobs();
    ASSERT_EQ(jobs.size(), 5u);
    EXPECT_EQ(jobs.front().title, QStringLiteral("first"));
    EXPECT_EQ(jobs.back().title, QStringLiteral("last"));
    EXPECT_EQ(jobs[1].id, queued.id);
    for (int i = 1; i <= 3; ++i) {
        const Job& job = jobs[size_t(i)];
        EXPECT_TRUE(job.isImport);
        EXPECT_FALSE(job.isPlaceholder);
        EXPECT_EQ(job.state, State(State::queued));
        // The placeholder's title and playlist fields go to every file.
        EXPECT_EQ(job.title, QStringLiteral("Titel 2"));
        EXPECT_EQ(job.playlistIndex, 1);
        EXPECT_EQ(job.playlistID, QStringLiteral("list-7"));
        EXPECT_EQ(job.artist, QStringLiteral("Künstler"));
        EXPECT_EQ(job.url, AddInDownloadImport::stagingFolder(job.id) + u'/' + QFileInfo(files[i - 1]).fileName());
        EXPECT_TRUE(QFileInfo::exists(job.url));
        EXPECT_FALSE(QFileInfo::exists(files[i - 1]));
        EXPECT_EQ((QFile(AddInDownloadImport::stagingFolder(job.id)).permissions() & 0x0077).toInt(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(addIns->requestFolder(queued.id)));
    ASSERT_EQ(liveReplaced.size(), 1u);
    EXPECT_EQ(liveReplaced[0].first, queued.id);
    EXPECT_EQ(liveReplaced[0].second, (std::vector<QUuid>{jobs[1].id, jobs[2].id, jobs[3].id}));
}

TEST_F(AddInDownloadImportTest, AFailedOrCancelledRunEndsThePlaceholder) {
    AddInFailure outcome{QStringLiteral("Das Add-in konnte den Import nicht abschließen.")};
    runner = [&](const QString&, const QUuid& id) {
        QDir().mkpath(addIns->requestFolder(id));
        return QtFuture::makeReadyFuture<AddInManager::DeliveredFiles>(std::unexpected(outcome));
    };
    const Job queued = placeholder();
    awaitRun(importer->importThroughAddIn(queued, queued.url, false));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].second, State::failedWith(outcome.message));
    EXPECT_FALSE(QFileInfo::exists(addIns->requestFolder(queued.id)));

    outcome = AddInFailure::cancellation();
    awaitRun(importer->importThroughAddIn(queued, queued.url, false));
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1].second, State(State::cancelled));
}

TEST_F(AddInDownloadImportTest, AStagingFailureDropsEverythingStagedAndFailsThePlaceholder) {
    QStringList files;
    runner = [&](const QString&, const QUuid& id) {
        files = deliver(id, {QStringLiteral("a.mp3")});
        files.append(addIns->requestFolder(id) + QStringLiteral("/vanished.mp3"));
        return QtFuture::makeReadyFuture(AddInManager::DeliveredFiles(files));
    };
    const Job queued = placeholder();
    awaitRun(importer->importThroughAddIn(queued, queued.url, false));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].second.kind, State::failed);
    EXPECT_FALSE(finished[0].second.message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(AddInDownloadImport::stagingFolder(queued.id) + QStringLiteral("/a.mp3")));
    EXPECT_FALSE(QFileInfo::exists(addIns->requestFolder(queued.id)));
    ASSERT_EQ(store->jobs().size(), 1u);
    EXPECT_TRUE(store->jobs()[0].isPlaceholder);
}

TEST_F(AddInDownloadImportTest, APlaceholderRemovedDuringTheRunLeavesNothingBehind) {
    QPromise<AddInManager::DeliveredFiles> later;
    runner = [&](const QString&, const QUuid&) { return later.future(); };
    const Job queued = placeholder();
    auto run = importer->importThroughAddIn(queued, queued.url, false);
    const QStringList files = deliver(queued.id, {QStringLiteral("a.mp3")});
    store->setJobs({});
    later.start();
    later.addResult(files);
    later.finish();
    awaitRun(run);
    EXPECT_TRUE(store->jobs().empty());
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(QFileInfo::exists(addIns->requestFolder(queued.id)));
    EXPECT_FALSE(QFileInfo::exists(AddInDownloadImport::stagingFolder(queued.id) + QStringLiteral("/a.mp3")));
}

TEST_F(AddInDownloadImportTest, ProgressShowsOnThePlaceholderThroughTheGate) {
    const Job queued = placeholder();
    const auto progress = [&](const char* phase, std::optional<double> fraction = {}) {
        AddInDownloadProgress p;
        p.requestID = queued.id;
        p.phase = QString::fromLatin1(phase);
        p.fraction = fraction;
        return p;
    };
    importer->addInProgress(progress("downloading"), queued.id);
    EXPECT_EQ(store->job(queued.id)->state, State(State::downloading));
    EXPECT_EQ(store->job(queued.id)->progress, -1.0);
    EXPECT_EQ(store->job(queued.id)->detail, QStringLiteral("Verbindung wird hergestellt …"));

    // Same state: not forced, so the gate decides; a change of state or the final fraction is.
    gateOpen = false;
    importer->addInProgress(progress("downloading", 0.5), queued.id);
    EXPECT_EQ(store->job(queued.id)->progress, -1.0);
    importer->addInProgress(progress("downloading", 1.0), queued.id);
    EXPECT_EQ(store->job(queued.id)->progress, 1.0);
    importer->addInProgress(progress("converting"), queued.id);
    EXPECT_EQ(store->job(queued.id)->state, State(State::converting));
    EXPECT_EQ(store->job(queued.id)->detail, QStringLiteral("Audio wird vorbereitet …"));
    EXPECT_EQ(forces, (std::vector<bool>{true, false, true, true}));

    // Reports for a cancelled or vanished job are dropped.
    cancelled.insert(queued.id);
    importer->addInProgress(progress("downloading", 0.2), queued.id);
    importer->addInProgress(progress("downloading", 0.2), QUuid::createUuid());
    EXPECT_EQ(forces.size(), 4u);
    EXPECT_EQ(store->job(queued.id)->state, State(State::converting));

    AddInDownloadProgress full = progress("downloading");
    full.downloaded = 1500000;
    full.total = 3000000;
    full.speed = 250000;
    full.eta = 12.7;
    EXPECT_EQ(AddInDownloadImport::progressDetail(full), QStringLiteral("1,5 MB / 3,0 MB · 250 KB/s · Noch 12 s"));
    AddInDownloadProgress small = progress("downloading");
    small.downloaded = 999;
    small.total = 2e9;
    EXPECT_EQ(AddInDownloadImport::progressDetail(small), QStringLiteral("999 Byte / 2,00 GB"));
}

// The whole road with a real add-in child: it reports progress and delivers two MP3
// files, which end up tagged in the staging folder in place of the placeholder.
TEST_F(AddInDownloadImportTest, RunsARealAddInThroughTheManager) {
    const QByteArray script =
        "id=$(sed -n 's/.*\"requestID\":\"\\([^\"]*\\)\".*/\\1/p' \"$2\")\n"
        "printf '{\"requestID\":\"%s\",\"phase\":\"downloading\",\"fraction\":0.5}' \"$id\" > progress.json\n"
        "sleep 0.4\n"
        "printf 'plain-audio-1' > one.mp3\nprintf 'plain-audio-2' > two.mp3\n"
        "printf '{\"apiVersion\":1,\"requestID\":\"%s\",\"files\":[{\"path\":\"one.mp3\",\"sourceURL\":"
        "\"https://music.example.com/t/2\"},{\"path\":\"two.mp3\"}]}' \"$id\" > response.json\n";
    const QString bundle =
        makeBundle(QDir(folder).filePath(QStringLiteral("src")), kID, script,
                   manifestObject(kID, {QStringLiteral("music.example.com")},
                                  {QStringLiteral("import-audio"), QStringLiteral("import-progress")}));
    const auto candidate = await(addIns->inspect(bundle, true));
    ASSERT_TRUE(candidate) << candidate.error().message.toStdString();
    ASSERT_TRUE(await(addIns->install(*candidate)));
    AddInManager::RunLimits limits;
    limits.pollInterval = std::chrono::milliseconds(20);
    addIns->setRunLimits(limits);
    installed = addIns->installed();

    const Job queued = placeholder();
    std::vector<State> seen;
    QObject::connect(store.get(), &LibraryManager::jobsChanged, [&] {
        if (const auto job = store->job(queued.id))
            seen.push_back(job->state);
    });
    awaitRun(importer->importThroughAddIn(queued, queued.url, false));
    EXPECT_TRUE(finished.empty());
    EXPECT_NE(std::find(seen.begin(), seen.end(), State(State::downloading)), seen.end());
    ASSERT_EQ(store->jobs().size(), 2u);
    const Job& first = store->jobs()[0];
    EXPECT_EQ(first.id, queued.id);
    EXPECT_EQ(readSourceURL(first.url).value_or(std::nullopt), QStringLiteral("https://music.example.com/t/2"));
    EXPECT_TRUE(QFileInfo::exists(store->jobs()[1].url));
    EXPECT_FALSE(QFileInfo::exists(addIns->requestFolder(queued.id)));
}

}  // namespace
}  // namespace marovelle::test
