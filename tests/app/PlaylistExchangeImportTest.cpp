// Opening a playlist exchange file: every way in leads to the import sheet, which reads the
// file off the main thread and shows it, makes a playlist of it and hands missing sources
// to the add-ins.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/InstanceChannel.h"
#include "app/MainWindowDrop.h"
#include "app/MarovelleApp.h"
#include "app/MenuModel.h"
#include "app/PlaylistExchangeModel.h"
#include "app/PlaylistSheetHost.h"
#include "app/UIState.h"
#include "library/addins/AddInFixture.h"
#include "library/addins/PlaylistExchangeFile.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "WindowDriving.h"

using namespace marovelle;

namespace {

PlaylistExchange::Track track(char digit, const char* title, std::optional<QString> source = std::nullopt) {
    return {QString(64, QLatin1Char(digit)), QString::fromUtf8(title), QStringLiteral("Nina"), std::move(source)};
}

// One enabled add-in for "music.example.com", one switched off for "off.example.com",
// installed before the application starts; and what the tests leave in the library goes.
class ExchangeImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        addIns = QDir(AppSettings::dataFolder()).filePath(QStringLiteral("AddIns"));
        const auto entry = [](const char* id, const char* host, bool enabled) {
            return QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                               {QStringLiteral("folder"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                               {QStringLiteral("manifest"),
                                test::manifestObject(QString::fromLatin1(id), {QString::fromLatin1(host)})},
                               {QStringLiteral("teamID"), QString()},
                               {QStringLiteral("manifestHash"), QString(64, u'a')},
                               {QStringLiteral("enabled"), enabled}};
        };
        test::writeFile(QDir(addIns).filePath(QStringLiteral("registry.json")),
                        QJsonDocument(QJsonArray{entry("com.example.fetch", "music.example.com", true),
                                                 entry("com.example.off", "off.example.com", false)})
                            .toJson());
        app = std::make_unique<MarovelleApp>();
        // Queued links stay queued: no add-in runs here.
        app->manager().pauseQueue();
    }
    void TearDown() override {
        LibraryManager& manager = app->manager();
        std::vector<QUuid> jobs;
        for (const Job& job : manager.jobs())
            jobs.push_back(job.id);
        manager.removeFromLibrary(jobs);
        std::vector<QUuid> playlists;
        for (const UserPlaylist& p : manager.playlists())
            playlists.push_back(p.id);
        manager.removePlaylists(playlists);
        app.reset();
        QDir(addIns).removeRecursively();
    }

    QUrl write(const QString& name, const PlaylistExchange& exchange) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(PlaylistExchangeFile::write(exchange, path));
        return QUrl::fromLocalFile(path);
    }
    PlaylistExchangeModel* sheet() const { return app->playlistSheets().exchangeImport(); }
    // The read runs in the background; its result comes back through the event loop.
    bool settled() const {
        return QTest::qWaitFor([this] { return sheet() && !sheet()->reading(); }, 10000);
    }
    int playlistsNamed(const QString& name) const {
        return int(std::ranges::count_if(app->manager().playlists(),
                                         [&](const UserPlaylist& p) { return p.name == name; }));
    }

    QString addIns;
    QTemporaryDir folder;
    std::unique_ptr<MarovelleApp> app;
};

}  // namespace

TEST_F(ExchangeImportTest, EveryWayInOpensTheFileInTheSheet) {
    PlaylistExchange summer;
    summer.name = QStringLiteral("Sommer");
    summer.tracks = {track('a', "Eins")};
    const QUrl file = write(QStringLiteral("Sommer.MarovellePlaylist"), summer);
    UIState& ui = app->ui();

    const QString socket = folder.filePath(QStringLiteral("channel"));
    ASSERT_TRUE(app->listenForLaunches(socket));
    const auto secondLaunch = [&] {
        auto handed = app->work().run(BackgroundWork::Priority::normal,
                                      [&] { return InstanceChannel::handOver(socket, {file}); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return handed.isFinished(); }, 20000));
        EXPECT_EQ(handed.result(), InstanceChannel::HandOver::delivered);
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"command line", [&] { app->openURLs({file}); }},
        {"second launch", secondLaunch},
        {"link from the desktop", [&] { app->handleOpenURL(file); }},
        {"drop on the main window", [&] { app->drops().openDroppedURLs({file}); }},
    };
    for (const auto& [way, open] : ways) {
        SCOPED_TRACE(way);
        ui.setPlaylistSheet(std::nullopt);
        ASSERT_EQ(sheet(), nullptr);
        open();
        EXPECT_EQ(ui.playlistSheet(), PlaylistSheet::importing(file));
        ASSERT_NE(sheet(), nullptr);
        ASSERT_TRUE(settled());
        EXPECT_EQ(sheet()->name(), u"Sommer");
        EXPECT_EQ(sheet()->exchange()->tracks, summer.tracks);
        EXPECT_EQ(sheet()->fileButtonTitle(), u"Andere Datei …");
    }

    // The menu opens the sheet without a file: it asks for one.
    ui.setPlaylistSheet(std::nullopt);
    const MenuGroup library = app->menu().libraryMenu();
    const auto item = std::ranges::find_if(library.items, [](const MenuCommand& c) { return c.title == u"Playlist importieren …"; });
    ASSERT_NE(item, library.items.end());
    ASSERT_TRUE(item->enabled);
    item->trigger();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_FALSE(sheet()->reading());
    EXPECT_FALSE(sheet()->loaded());
    EXPECT_EQ(sheet()->fileButtonTitle(), u"Datei auswählen …");
    QSignalSpy asked(sheet(), &PlaylistExchangeModel::fileRequested);
    sheet()->chooseFile();
    EXPECT_EQ(asked.count(), 1);
    sheet()->load(file);
    EXPECT_TRUE(sheet()->reading());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sheet()->loaded());

    // "Fertig" closes it; nothing of it stays.
    sheet()->dismiss();
    EXPECT_FALSE(ui.playlistSheet());
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(ExchangeImportTest, TheSheetListsImportsAndFetches) {
    PlaylistExchange mix;
    mix.name = QStringLiteral("Nachtmix");
    const QString served = QStringLiteral("https://music.example.com/a");
    mix.tracks = {track('a', "Eins", served), track('b', "Zwei", served),
                  track('c', "Drei", QStringLiteral("https://off.example.com/c")), track('d', "Vier")};
    const QUrl file = write(QStringLiteral("Nachtmix.marovelleplaylist"), mix);
    app->handleOpenURL(file);
    ASSERT_TRUE(settled());
    PlaylistExchangeModel& s = *sheet();

    // The same link counts once; the switched-off add-in takes nothing.
    EXPECT_EQ(s.summary(), u"4 Titel · 1 fehlende Quellen mit passendem Add-in");
    EXPECT_EQ(s.missingSources(), (std::vector<QString>{served, QStringLiteral("https://off.example.com/c")}));
    EXPECT_EQ(s.addInSources(), std::vector<QString>{served});
    const QVariantList rows = s.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("line")).toString(), u"Nina · Eins");
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("addIn")).toString(), u"Beispiel");
    EXPECT_EQ(rows[2].toMap().value(QStringLiteral("addIn")).toString(), u"Kein passendes Add-in installiert");
    EXPECT_FALSE(rows[3].toMap().contains(QStringLiteral("link")));
    EXPECT_TRUE(s.showsAddInSection());
    EXPECT_TRUE(s.showsMissingAddInWarning());

    // Fetching first makes the playlist without showing it; importing then makes no second.
    const LibraryFilter page = app->ui().library();
    s.importMissingWithAddIns();
    EXPECT_TRUE(s.fetching());
    ASSERT_TRUE(s.importedID());
    EXPECT_EQ(s.importTitle(), u"Importiert");
    EXPECT_EQ(app->ui().library(), page);
    EXPECT_EQ(std::ranges::count_if(app->manager().jobs(), [&](const Job& j) { return j.url == served; }), 1);
    s.importPlaylist();
    EXPECT_EQ(playlistsNamed(QStringLiteral("Nachtmix")), 1);
    const UserPlaylist* made = nullptr;
    for (const UserPlaylist& p : app->manager().playlists())
        if (p.id == *s.importedID())
            made = &p;
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->referenceTracks);
    EXPECT_EQ(made->referenceTracks->size(), 4u);

    // A broken file after a good one: the error shows above what was read, which stays.
    QFile broken(folder.filePath(QStringLiteral("kaputt.marovelleplaylist")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"formatVersion\": 1, \"name\": ");
    broken.close();
    s.load(QUrl::fromLocalFile(broken.fileName()));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(s.errorText().isEmpty());
    EXPECT_EQ(s.name(), u"Nachtmix");
    EXPECT_TRUE(s.imported());

    // Reading a good file again starts over: a second import makes a second playlist, and
    // the import shows it on the library page.
    s.load(file);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(s.errorText().isEmpty());
    EXPECT_FALSE(s.imported());
    EXPECT_FALSE(s.fetching());
    EXPECT_EQ(s.importTitle(), u"Playlist importieren");
    s.importPlaylist();
    ASSERT_TRUE(s.importedID());
    EXPECT_EQ(playlistsNamed(QStringLiteral("Nachtmix 2")), 1);
    EXPECT_EQ(app->ui().library(), LibraryFilter::ofUserPlaylist(*s.importedID()));
}

// The sheet as a person meets it: a file dropped on the window opens it, the import button
// makes the playlist, "Fertig" closes it; the menu opens it empty, asking for a file.
TEST_F(ExchangeImportTest, TheSheetOnTheMainWindow) {
    using namespace marovelle::test;
    PlaylistExchange summer;
    summer.name = QStringLiteral("Sommer");
    summer.tracks = {track('a', "Eins", QStringLiteral("https://music.example.com/eins")), track('b', "Zwei")};
    const QUrl file = write(QStringLiteral("Sommer.marovelleplaylist"), summer);
    ASSERT_TRUE(app->openMainWindow());
    QQuickWindow* window = app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    pastIntro(window);

    QMimeData dropped;
    dropped.setUrls({file});
    const QPoint at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    EXPECT_EQ(app->ui().playlistSheet(), PlaylistSheet::importing(file));
    ASSERT_TRUE(settled());

    QQuickItem* summary = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        summary = findText(window, "QQuickLabel", QStringLiteral("2 Titel · 1 fehlende Quellen mit passendem Add-in"));
        return summary != nullptr;
    }));
    EXPECT_NE(findText(window, "QQuickLabel", QStringLiteral("Sommer")), nullptr);
    EXPECT_NE(findText(window, "QQuickButton", QStringLiteral("Fehlende Titel mit Add-ins importieren")), nullptr);
    click(window, findText(window, "QQuickButton", QStringLiteral("Playlist importieren")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet()->imported(); }));
    EXPECT_EQ(playlistsNamed(QStringLiteral("Sommer")), 1);
    QQuickItem* done = findText(window, "QQuickButton", QStringLiteral("Importiert"));
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(done->isEnabled());

    click(window, findText(window, "QQuickButton", QStringLiteral("Fertig")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->ui().playlistSheet(); }));
    QQuickItem* view = findItem(window->contentItem(), [](QQuickItem* item) {
        return item->objectName() == u"playlistExchangeView";
    });
    EXPECT_TRUE(view == nullptr || !view->isVisible());

    choose(window, QStringLiteral("Playlist importieren …"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }));
    EXPECT_FALSE(sheet()->loaded());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return findText(window, "QQuickButton", QStringLiteral("Datei auswählen …")) != nullptr; }));
}
