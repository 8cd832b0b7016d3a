// Store entries whose screens come later, reached through the application's own store.
#include <gtest/gtest.h>

#include "app/MarovelleApp.h"
#include "app/UIState.h"
#include "community/PlaylistShareLedger.h"
#include "community/PlaylistShareStyleChoices.h"
#include "library/addins/AddInManager.h"
#include "library/store/LibraryManager.h"
#include "library/store/PlaylistActions.h"
#include "services/Stats.h"

using namespace marovelle;

TEST(LibraryStoreEntries, ChosenAddInItemsAreQueuedAsPlaceholdersWithTheirGrant) {
    MarovelleApp app;
    LibraryManager& library = app.manager();
    library.pauseQueue();

    InstalledAddIn addIn;
    addIn.id = QStringLiteral("com.example.fetch");
    addIn.manifest.id = addIn.id;
    addIn.manifest.name = QStringLiteral("Beispiel");
    addIn.manifest.sourceHosts = {QStringLiteral("music.example.com")};
    library.setAddInProviders([addIn] { return std::vector<InstalledAddIn>{addIn}; });
    const auto item = [](const char* link) {
        return AddInCatalogItem{QString::fromUtf8(link), QStringLiteral("Eins"), QStringLiteral("Künstler"), 201.5,
                                std::nullopt, true};
    };
    const QUuid playlist = library.createPlaylist(QStringLiteral("Neu"), {});
    const QUuid grant = QUuid::createUuid();

    // All or nothing: one item the add-in does not serve refuses the whole choice.
    EXPECT_EQ(library.queueAddInItems({item("https://music.example.com/1"), item("https://other.example.com/2")},
                                      AddInCatalog(), addIn, grant, false, playlist),
              0);
    EXPECT_TRUE(library.jobs().empty());

    ASSERT_EQ(library.queueAddInItems({item("https://music.example.com/1"), item("https://music.example.com/2")},
                                      AddInCatalog(), addIn, grant, true, playlist),
              2);
    ASSERT_EQ(library.jobs().size(), 2u);
    for (const Job& placeholder : library.jobs()) {
        EXPECT_TRUE(placeholder.isPlaceholder);
        EXPECT_EQ(app.addIns().grant(placeholder.id), grant);
        EXPECT_TRUE(library.liveRequests().contains(placeholder.id));
    }
    EXPECT_EQ(library.playlist(playlist)->trackIDs,
              (std::vector<QUuid>{library.jobs()[0].id, library.jobs()[1].id}));
}

TEST(LibraryStoreEntries, ThePlaylistActionsReachTheApplicationsUIStateStatisticsAndShareRecords) {
    MarovelleApp app;
    LibraryManager& library = app.manager();
    UIState& ui = app.ui();
    const PlaylistActions::Environment& actions = app.playlistActions();

    // A copy is shown at once; deleting the shown playlist goes back to the gallery, and the
    // toast takes the deletion back.
    const QUuid original = library.createPlaylist(QStringLiteral("Set"), {});
    PlaylistActions::duplicate(*library.playlist(original), library, actions);
    ASSERT_EQ(library.playlists().size(), 2u);
    const UserPlaylist copy = library.playlists()[1];
    EXPECT_EQ(ui.library(), LibraryFilter::ofUserPlaylist(copy.id));
    EXPECT_EQ(ui.toastText(), QStringLiteral("„%1“ angelegt").arg(copy.name));
    PlaylistActions::deletePlaylists({copy}, library, actions);
    EXPECT_EQ(ui.library(), LibraryFilter(LibraryFilter::playlists));
    EXPECT_EQ(ui.toastText(), QStringLiteral("„%1“ gelöscht").arg(copy.name));
    ASSERT_TRUE(ui.toast() && ui.toast()->undo);
    ui.toast()->undo();
    EXPECT_EQ(library.playlists().size(), 2u);

    // A finished export is credited and shows the way to its file.
    const int exports = app.stats().data().exports;
    PlaylistActions::showExportResult(PlaylistExporter::Result::doneWith(QStringLiteral("/exports/Set.m3u8"), 12), library,
                                      QStringLiteral("Playlist-Datei"), actions);
    EXPECT_EQ(app.stats().data().exports, exports + 1);
    EXPECT_EQ(ui.toastText(), u"Playlist-Datei mit 12 Titeln gespeichert");
    EXPECT_EQ(ui.toast()->reveal, QUrl::fromLocalFile(QStringLiteral("/exports/Set.m3u8")));

    // An ended share forgets its fingerprint and its style, for good; other shares keep theirs.
    app.shareLedger().setFingerprint(original, QStringLiteral("abc"));
    app.shareLedger().setFingerprint(copy.id, QStringLiteral("def"));
    app.shareStyles().setChoice(original, {true, true});
    app.shareStyles().setChoice(copy.id, {false, true});
    ASSERT_TRUE(actions.shareEnded);
    actions.shareEnded(original);
    const QHash<QUuid, QString> fingerprints{{copy.id, QStringLiteral("def")}};
    const QHash<QUuid, PlaylistShareStyleChoices::Choice> choices{{copy.id, {false, true}}};
    EXPECT_EQ(app.shareLedger().fingerprints(), fingerprints);
    EXPECT_EQ(app.shareStyles().choices(), choices);
    EXPECT_EQ(PlaylistShareLedger().fingerprints(), fingerprints);
    EXPECT_EQ(PlaylistShareStyleChoices().choices(), choices);
}
