// "Aus rekordbox übernehmen …": the open panel's collection is read off the main thread and
// taken over into the application's library; the toast counts what came of it.
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MarovelleApp.h"
#include "app/MenuModel.h"
#include "app/RekordboxImportPanel.h"
#include "app/UIState.h"
#include "library/store/LibraryManager.h"
#include "support/TestSupport.h"

using namespace marovelle;

namespace {

QString location(const QString& path) {
    return QStringLiteral("file://localhost") + QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const MenuCommand* command(const MenuGroup& menu, const QString& title) {
    for (const MenuCommand& c : menu.items)
        if (c.title == title)
            return &c;
    return nullptr;
}

}  // namespace

TEST(RekordboxImportPanel, TheChosenCollectionIsTakenOverAndTakingItAgainFindsItsFolders) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QTemporaryDir dir;
    LibraryManager& library = app.manager();

    const QString known = dir.filePath(QStringLiteral("known.flac"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.wav"));
    write(known, "x");
    write(fresh, "x");
    Job track = Job::make(known, QStringLiteral("Bekannt"));
    track.state = Job::State::done;
    track.outputPath = known;
    library.setJobs({track});
    // The queued file is not imported while the test looks: its job stays as it was queued.
    library.pauseQueue();
    const QUuid house = library.createFolder(QStringLiteral("House"));

    const QString xml = dir.filePath(QStringLiteral("rekordbox.xml"));
    write(xml, QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<DJ_PLAYLISTS Version="1.0.0">
  <COLLECTION Entries="4">
    <TRACK TrackID="1" Name="Bekannt" Rating="255" Location="%1">
      <POSITION_MARK Name="Intro" Type="0" Start="1.000" Num="0"/>
    </TRACK>
    <TRACK TrackID="2" Name="Neu" Rating="0" Location="%2"/>
    <TRACK TrackID="3" Name="Weg" Rating="51" Location="%3"/>
    <TRACK TrackID="4" Name="Ohne Ort"/>
  </COLLECTION>
  <PLAYLISTS>
    <NODE Type="0" Name="ROOT" Count="2">
      <NODE Type="0" Name="House" Count="1">
        <NODE Type="0" Name="Deep" Count="1">
          <NODE Name="Late" Type="1" KeyType="0" Entries="3"><TRACK Key="1"/><TRACK Key="3"/><TRACK Key="2"/></NODE>
        </NODE>
      </NODE>
      <NODE Name="Nur weg" Type="1" KeyType="0" Entries="1"><TRACK Key="3"/></NODE>
    </NODE>
  </PLAYLISTS>
</DJ_PLAYLISTS>
)")
                   .arg(location(known), location(fresh), location(dir.filePath(QStringLiteral("gone.mp3"))))
                   .toUtf8());

    // The library menu's item asks for the open panel; the panel hands its file back.
    RekordboxImportPanel& panel = app.rekordboxImport();
    // The menu is held while its item is used: the item lives in it.
    const MenuGroup libraryMenu = app.menu().libraryMenu();
    const MenuCommand* item = command(libraryMenu, QStringLiteral("Aus rekordbox übernehmen …"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->enabled && item->action);
    QObject* dialog = app.mainWindow()->findChild<QObject*>(QStringLiteral("rekordboxCollection"));
    ASSERT_NE(dialog, nullptr);
    QSignalSpy finished(&panel, &RekordboxImportPanel::finished);
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(xml));
    item->action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }));
    ASSERT_EQ(dialog->property("selectedFile").toUrl(), QUrl::fromLocalFile(xml));
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "accept"));
    ASSERT_TRUE(finished.wait());
    EXPECT_EQ(app.ui().toastText(), QString::fromUtf8("1 neue Titel werden übernommen und gemessen · 1 Titel haben Cues, "
                                                      "Raster oder Bewertung bekommen · 1 Playlists angelegt · 1 Ordner angelegt"));

    // The known track got its stars and hot cue; the new file was queued under its path.
    const Job updated = *library.job(track.id);
    EXPECT_EQ(updated.rating, 6);
    ASSERT_TRUE(updated.dj);
    EXPECT_TRUE(updated.dj->hotCues[0].has_value());
    std::optional<QUuid> queued;
    for (const Job& j : library.jobs())
        if (j.url == fresh)
            queued = j.id;
    ASSERT_TRUE(queued);
    // Only Deep was created, inside the House that was there; the missing track is skipped
    // and a playlist of missing tracks only is not made.
    ASSERT_EQ(library.folders().size(), 2u);
    const PlaylistFolder& deep = library.folders()[1];
    EXPECT_EQ(deep.name, u"Deep");
    EXPECT_EQ(deep.parentID, house);
    ASSERT_EQ(library.playlists().size(), 1u);
    EXPECT_EQ(library.playlists()[0].name, u"Late");
    EXPECT_EQ(library.playlists()[0].folderID, deep.id);
    EXPECT_EQ(library.playlists()[0].trackIDs, (std::vector<QUuid>{track.id, *queued}));

    // Again, through the store's entry: folders are found by name and parent, the playlist
    // is made once more under a marked name, and nothing already set is overwritten.
    auto collection = RekordboxLibrary::readFile(xml);
    ASSERT_TRUE(collection);
    const RekordboxResult again = library.importRekordbox(*collection, RekordboxOptions());
    EXPECT_EQ(again, (RekordboxResult{.updated = 0, .imported = 0, .playlists = 1, .missing = 2, .folders = 0}));
    ASSERT_EQ(library.playlists().size(), 2u);
    EXPECT_EQ(library.playlists()[1].name, u"Late (rekordbox)");
    EXPECT_EQ(library.folders().size(), 2u);
}

TEST(RekordboxImportPanel, AFileThatIsNoCollectionIsToldAndChangesNothing) {
    MarovelleApp app;
    QTemporaryDir dir;
    const QString notRekordbox = QStringLiteral("Das ist keine rekordbox-XML. In rekordbox: Datei → Sammlung im "
                                                "XML-Format exportieren.");
    const struct {
        const char* name;
        QByteArray bytes;
        QString toastStart;
    } cases[] = {
        {"other.xml", "<?xml version=\"1.0\"?><playlist/>", notRekordbox},
        {"empty.xml", "<?xml version=\"1.0\"?><DJ_PLAYLISTS Version=\"1.0.0\"><COLLECTION Entries=\"0\"/></DJ_PLAYLISTS>",
         notRekordbox},
        {"broken.xml", "<DJ_PLAYLISTS><COLLECTION>", QStringLiteral("Die Datei ließ sich nicht lesen: ")},
    };
    RekordboxImportPanel& panel = app.rekordboxImport();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        write(path, c.bytes);
        QSignalSpy finished(&panel, &RekordboxImportPanel::finished);
        panel.open(QUrl::fromLocalFile(path));
        ASSERT_TRUE(finished.wait());
        EXPECT_TRUE(app.ui().toastText().startsWith(c.toastStart)) << app.ui().toastText().toStdString();
        EXPECT_TRUE(app.manager().playlists().empty());
        EXPECT_TRUE(app.manager().folders().empty());
    }
}
