#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/UIState.h"
#include "platform/work/ManualClock.h"

using namespace marovelle;

namespace {

QSettings defaults() { return QSettings(QStringLiteral("Marovelle"), QStringLiteral("Marovelle")); }

void clearDefaults() {
    auto s = defaults();
    for (const char* key : {"djSettingsGroup", "proMode", "trackSort", "trackSortAscending", "trackColumns",
                            "trackColumnsKnowArtist", "libraryViewMode", "libraryDensity", "sidebarCollapsedFolders"})
        s.remove(QLatin1StringView(key));
}

using Columns = QSet<TrackColumn::Value>;

class UIStateTest : public ::testing::Test {
protected:
    void SetUp() override { clearDefaults(); }

    ManualClock clock;
};

}  // namespace

TEST_F(UIStateTest, FreshInstallationDefaults) {
    UIState ui{clock};
    EXPECT_EQ(ui.library(), LibraryFilter(LibraryFilter::all));
    EXPECT_EQ(ui.sort(), TrackSort::manual);
    EXPECT_TRUE(ui.sortAscending());
    EXPECT_TRUE(ui.proMode());
    EXPECT_EQ(ui.columns(), (Columns{TrackColumn::artist, TrackColumn::rating, TrackColumn::key, TrackColumn::bpm,
                                     TrackColumn::loudness, TrackColumn::duration}));
    EXPECT_EQ(ui.libraryMode(), LibraryViewMode::table);
    EXPECT_EQ(ui.libraryDensity(), TrackDensity::comfortable);
    EXPECT_TRUE(ui.collapsedFolders().isEmpty());
    EXPECT_EQ(ui.djSettingsGroup(), DJSettingsGroup::audio);
    EXPECT_EQ(ui.settingsTab(), SettingsTab::general);
    EXPECT_EQ(ui.settingsGeneralGroup(), SettingsGeneralGroup::personal);
    EXPECT_TRUE(ui.selection()->ids().isEmpty());
    auto s = defaults();
    EXPECT_EQ(s.value(QStringLiteral("trackColumnsKnowArtist")).toString(), u"true");
    EXPECT_FALSE(s.contains(QStringLiteral("trackColumns")));
}

TEST_F(UIStateTest, ReadsStoredKeysLeniently) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, QVariant>> stored;
        std::function<void(const UIState&)> check;
    };
    const QUuid folder = QUuid::createUuid();
    const std::vector<Case> cases{
        {"simple column set when pro mode is off", {{"proMode", false}},
         [](const UIState& ui) {
             EXPECT_FALSE(ui.proMode());
             EXPECT_EQ(ui.columns(), (Columns{TrackColumn::artist, TrackColumn::rating, TrackColumn::bpm,
                                              TrackColumn::duration}));
         }},
        {"pro mode of another type counts as absent", {{"proMode", 0}},
         [](const UIState& ui) { EXPECT_TRUE(ui.proMode()); }},
        {"unknown sort is manual", {{"trackSort", QStringLiteral("Title")}},
         [](const UIState& ui) { EXPECT_EQ(ui.sort(), TrackSort::manual); }},
        {"stored sort", {{"trackSort", QStringLiteral("bpm")}, {"trackSortAscending", false}},
         [](const UIState& ui) {
             EXPECT_EQ(ui.sort(), TrackSort::bpm);
             EXPECT_FALSE(ui.sortAscending());
         }},
        {"view mode differing in case is table", {{"libraryViewMode", QStringLiteral("Cards")}},
         [](const UIState& ui) { EXPECT_EQ(ui.libraryMode(), LibraryViewMode::table); }},
        {"cards and list", {{"libraryViewMode", QStringLiteral("cards")}, {"libraryDensity", QStringLiteral("list")}},
         [](const UIState& ui) {
             EXPECT_EQ(ui.libraryMode(), LibraryViewMode::cards);
             EXPECT_EQ(ui.libraryDensity(), TrackDensity::list);
         }},
        {"malformed folder ids are dropped",
         {{"sidebarCollapsedFolders", QStringList{folder.toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("nope")}}},
         [folder](const UIState& ui) { EXPECT_EQ(ui.collapsedFolders(), QSet<QUuid>{folder}); }},
        {"DJ group differing in case is audio", {{"djSettingsGroup", QStringLiteral("Live")}},
         [](const UIState& ui) { EXPECT_EQ(ui.djSettingsGroup(), DJSettingsGroup::audio); }},
        {"DJ group", {{"djSettingsGroup", QStringLiteral("mix")}},
         [](const UIState& ui) { EXPECT_EQ(ui.djSettingsGroup(), DJSettingsGroup::mix); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearDefaults();
        {
            auto s = defaults();
            for (const auto& [key, value] : c.stored)
                s.setValue(QLatin1StringView(key), value);
        }
        UIState ui{clock};
        c.check(ui);
    }
}

TEST_F(UIStateTest, ColumnMigrationAddsArtistOnce) {
    defaults().setValue(QStringLiteral("trackColumns"), QStringLiteral("key,,bogus,bpm"));
    {
        UIState ui{clock};
        EXPECT_EQ(ui.columns(), (Columns{TrackColumn::artist, TrackColumn::bpm, TrackColumn::key}));
    }
    auto s = defaults();
    s.sync();
    EXPECT_EQ(s.value(QStringLiteral("trackColumns")).toString(), u"artist,bpm,key");
    EXPECT_EQ(s.value(QStringLiteral("trackColumnsKnowArtist")).toString(), u"true");

    // The user may hide the artist afterwards; the migration does not come back.
    {
        UIState ui{clock};
        ui.setColumns({TrackColumn::bpm});
    }
    UIState again{clock};
    EXPECT_EQ(again.columns(), Columns{TrackColumn::bpm});
    EXPECT_EQ(defaults().value(QStringLiteral("trackColumns")).toString(), u"bpm");
}

TEST_F(UIStateTest, PersistedFieldsSurviveARestart) {
    const QUuid a = QUuid::fromString(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000000"));
    const QUuid b = QUuid::fromString(QStringLiteral("AAAAAAAA-0000-0000-0000-000000000000"));
    {
        UIState ui{clock};
        ui.setSort(TrackSort::rating);
        ui.setSortAscending(false);
        ui.setProModeValue(false);
        ui.setLibraryMode(LibraryViewMode::cards);
        ui.setLibraryDensity(TrackDensity::tight);
        ui.setColumns({TrackColumn::loudness, TrackColumn::album});
        ui.setFolderExpanded(a, false);
        ui.setFolderExpanded(b, false);
        ui.setDJSettingsGroup(DJSettingsGroup::decks);
    }
    auto s = defaults();
    EXPECT_EQ(s.value(QStringLiteral("trackSort")).toString(), u"rating");
    EXPECT_EQ(s.value(QStringLiteral("trackColumns")).toString(), u"album,loudness");
    EXPECT_EQ(s.value(QStringLiteral("sidebarCollapsedFolders")).toStringList(),
              (QStringList{QStringLiteral("AAAAAAAA-0000-0000-0000-000000000000"),
                           QStringLiteral("BBBBBBBB-0000-0000-0000-000000000000")}));
    UIState ui{clock};
    EXPECT_EQ(ui.sort(), TrackSort::rating);
    EXPECT_FALSE(ui.sortAscending());
    EXPECT_FALSE(ui.proMode());
    EXPECT_EQ(ui.libraryMode(), LibraryViewMode::cards);
    EXPECT_EQ(ui.libraryDensity(), TrackDensity::tight);
    EXPECT_EQ(ui.columns(), (Columns{TrackColumn::loudness, TrackColumn::album}));
    EXPECT_FALSE(ui.folderExpanded(a));
    EXPECT_EQ(ui.djSettingsGroup(), DJSettingsGroup::decks);

    ui.setFolderExpanded(a, true);
    EXPECT_TRUE(ui.folderExpanded(a));
    EXPECT_EQ(defaults().value(QStringLiteral("sidebarCollapsedFolders")).toStringList(),
              QStringList{QStringLiteral("AAAAAAAA-0000-0000-0000-000000000000")});
}

TEST_F(UIStateTest, NewestFirstCratesSetTheirSort) {
    UIState ui{clock};
    ui.setSort(TrackSort::title);
    ui.setSortAscending(true);
    QSignalSpy librarySpy(&ui, &UIState::libraryChanged);
    ui.setLibrary(LibraryFilter::ofCrate(SmartCrate::recent));
    EXPECT_EQ(librarySpy.count(), 1);
    EXPECT_EQ(ui.sort(), TrackSort::added);
    EXPECT_FALSE(ui.sortAscending());
    EXPECT_EQ(defaults().value(QStringLiteral("trackSort")).toString(), u"added");
    EXPECT_EQ(defaults().value(QStringLiteral("trackSortAscending")).toString(), u"false");

    ui.setLibrary(LibraryFilter::all);
    EXPECT_EQ(ui.sort(), TrackSort::added);
    EXPECT_FALSE(ui.sortAscending());

    ui.setLibrary(LibraryFilter::ofCrate(SmartCrate::lastPlayed));
    EXPECT_EQ(ui.sort(), TrackSort::lastPlayed);
    ui.setSortAscending(true);
    ui.setLibrary(LibraryFilter::ofCrate(SmartCrate::peak));
    EXPECT_TRUE(ui.sortAscending());
}

TEST_F(UIStateTest, ProModeSwitchPulsesOnlyOnChange) {
    UIState ui{clock};
    int pulses = 0;
    ui.setPressFeedback([&] { ++pulses; });
    ui.setProMode(true);
    EXPECT_EQ(pulses, 0);
    ui.setProMode(false);
    EXPECT_EQ(pulses, 1);
    EXPECT_FALSE(ui.proMode());
    EXPECT_EQ(defaults().value(QStringLiteral("proMode")).toString(), u"false");
}

TEST_F(UIStateTest, OpenSettingsAtAPlace) {
    UIState ui{clock};
    ui.setSettingsGeneralGroup(SettingsGeneralGroup::updates);
    ui.openSettings(SettingsTab::general);
    EXPECT_TRUE(ui.showSettings());
    EXPECT_EQ(ui.settingsGeneralGroup(), SettingsGeneralGroup::personal);

    ui.openSettings(SettingsTab::general, SettingsGeneralGroup::files);
    ui.openSettings(SettingsTab::controller, SettingsGeneralGroup::feedback);
    EXPECT_EQ(ui.settingsTab(), SettingsTab::controller);
    EXPECT_EQ(ui.settingsGeneralGroup(), SettingsGeneralGroup::files);

    ui.openSettings(SettingsDestination{SettingsTab::dj, std::nullopt, DJSettingsGroup::live});
    EXPECT_EQ(ui.djSettingsGroup(), DJSettingsGroup::live);
    EXPECT_EQ(defaults().value(QStringLiteral("djSettingsGroup")).toString(), u"live");

    UIState next{clock};
    next.openSettings(SettingsTab::dj);
    EXPECT_EQ(next.djSettingsGroup(), DJSettingsGroup::live);
}

TEST_F(UIStateTest, PlaylistRoutesBecomeSheets) {
    UIState ui{clock};
    const QUuid id = QUuid::createUuid();
    ui.openPlaylistRoute(PlaylistOpenRoute::sharedPlaylist(id));
    EXPECT_EQ(ui.playlistSheet(), PlaylistSheet::openingShared(id));
    QSignalSpy spy(&ui, &UIState::playlistSheetChanged);
    ui.openPlaylistRoute(PlaylistOpenRoute::sharedPlaylist(id));
    EXPECT_EQ(spy.count(), 0);  // the same request again changes nothing
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/Set.marovelleplaylist"));
    ui.openPlaylistRoute(PlaylistOpenRoute::exchangeFile(file));
    EXPECT_EQ(ui.playlistSheet()->identity(), u"import-/tmp/Set.marovelleplaylist");
}

TEST_F(UIStateTest, DJExitLeavesAtOnceOrAsks) {
    UIState ui{clock};
    ui.setDjMode(true);
    ui.requestDJExit(DJExitStakes{});
    EXPECT_FALSE(ui.djMode());
    EXPECT_FALSE(ui.djExit());

    ui.setDjMode(true);
    DJExitStakes stakes;
    stakes.playing << QStringLiteral("Track");
    ui.requestDJExit(stakes);
    EXPECT_TRUE(ui.djMode());
    EXPECT_EQ(ui.djExit(), stakes);
}

TEST_F(UIStateTest, ToastExpiryAndReplacement) {
    struct Case {
        const char* name;
        bool screenReader;
        bool withUndo;
        double seconds;
        double stays;
    };
    const std::vector<Case> cases{
        {"screen reader with an action stays 12 s", true, true, 4, 12},
        {"screen reader without an action", true, false, 4, 4},
        {"a longer time is kept", true, true, 15, 15},
        {"no screen reader", false, true, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIState ui{clock};
        ui.setScreenReaderRunning([&] { return c.screenReader; });
        ui.showToast(QStringLiteral("checkmark"), QStringLiteral("Gesichert"), std::nullopt,
                     c.withUndo ? std::function<void()>([] {}) : std::function<void()>(), std::nullopt, {},
                     c.seconds);
        clock.advance(qint64(c.stays * 1000) - 1);
        EXPECT_TRUE(ui.toast());
        clock.advance(1);
        EXPECT_FALSE(ui.toast());
    }

    UIState ui{clock};
    QSignalSpy announced(&ui, &UIState::announcement);
    ui.showToast(QStringLiteral("a"), QStringLiteral("Erste"));
    const QUuid first = ui.toast()->id;
    clock.advance(1000);
    ui.showToast(QStringLiteral("a"), QStringLiteral("Erste"));
    EXPECT_NE(ui.toast()->id, first);  // the same text is a new toast
    EXPECT_EQ(announced.count(), 2);
    clock.advance(3000);  // the first one's expiry leaves its successor alone
    EXPECT_TRUE(ui.toast());
    clock.advance(1000);
    EXPECT_FALSE(ui.toast());

    // Cleared before its time: it does not come back, and the expiry finds nothing.
    ui.showToast(QStringLiteral("a"), QStringLiteral("Dritte"));
    ui.setToast(std::nullopt);
    clock.advance(4000);
    EXPECT_FALSE(ui.toast());
}

TEST_F(UIStateTest, AnExpiryThatOutlivesItsStateDoesNothing) {
    auto gone = std::make_unique<UIState>(clock);
    gone->showToast(QStringLiteral("a"), QStringLiteral("Weg"), std::nullopt, {}, std::nullopt, {}, 0.01);
    gone.reset();
    clock.advance(10);
}
