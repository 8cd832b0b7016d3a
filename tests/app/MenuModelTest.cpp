#include <QKeySequence>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/MenuModel.h"
#include "app/UIState.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

using namespace marovelle;

namespace {

using Counts = LibraryManager::Counts;

QStringList titles(const MenuGroup& g) {
    QStringList out;
    for (const MenuCommand& c : g.items)
        out << (c.kind == MenuCommand::Kind::separator ? QStringLiteral("—") : c.title);
    return out;
}
QStringList shortcuts(const MenuGroup& g) {
    QStringList out;
    for (const MenuCommand& c : g.items)
        if (c.kind != MenuCommand::Kind::separator)
            out << c.shortcut;
    return out;
}
std::vector<bool> enabled(const MenuGroup& g) {
    std::vector<bool> out;
    for (const MenuCommand& c : g.items)
        if (c.kind != MenuCommand::Kind::separator)
            out.push_back(c.enabled);
    return out;
}
MenuCommand find(const MenuGroup& g, const QString& title) {
    for (const MenuCommand& c : g.items)
        if (c.title == title)
            return c;
    ADD_FAILURE() << "no item " << title.toStdString();
    return {};
}
// Every enabled item of the bar, submenus included; fails on one without an action.
QStringList enabledTitles(const MenuModel& model) {
    QStringList out;
    for (const MenuCommand& c : model.allCommands()) {
        if (c.kind == MenuCommand::Kind::submenu || !c.enabled)
            continue;
        EXPECT_TRUE(c.action) << c.title.toStdString();
        out << c.title;
    }
    return out;
}
Player::Track track(const char* title) { return {QUuid::createUuid(), QString::fromUtf8(title), std::nullopt}; }

// The menu over a real UI state and player; the store and services are recorded fakes.
class MenuModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui.setProModeValue(true);
        MenuModel::Services s;
        s.libraryEmpty = [this] { return libraryEmpty; };
        s.libraryCounts = [this] { return counts; };
        s.playerTracks = [this] { return playable; };
        s.retryFailed = [this] { calls << QStringLiteral("retryFailed"); };
        s.cancelAll = [this] { calls << QStringLiteral("cancelAll"); };
        s.clearFailed = [this] { calls << QStringLiteral("clearFailed"); };
        s.setRating = [this](const QUuid& id, std::optional<int> r) { ratings.emplace_back(id, r); };
        s.chooseMusicToImport = [this] { calls << QStringLiteral("import"); };
        s.exportForRekordbox = [this] { calls << QStringLiteral("export"); };
        s.startMissingFileSearch = [this] { calls << QStringLiteral("missing"); };
        s.chooseFolderToImport = [this] { calls << QStringLiteral("importFolder"); };
        s.startLibraryTour = [this] { calls << QStringLiteral("tour"); };
        s.openFeatureBoard = [this] { calls << QStringLiteral("board"); };
        s.built = [](MenuModel::Screen) { return true; };
        s.openWindow = [this](const QString& id) { calls << QStringLiteral("window:") + id; };
        s.windowBuilt = [](const QString&) { return true; };
        s.quit = [this] { calls << QStringLiteral("quit"); };
        s.signedIn = [this] { return signedIn; };
        s.ensureDestinationFolder = [this] { calls << QStringLiteral("ensure"); };
        s.destination = [] { return QUrl::fromLocalFile(QStringLiteral("/tmp/Marovelle Musik")); };
        s.openUrl = [this](const QUrl& url) { calls << QStringLiteral("open:") + url.toLocalFile(); };
        s.pressFeedback = [this] { ++pulses; };
        s.djExitSources = [this] { return stakes; };
        model = std::make_unique<MenuModel>(&ui, &player, std::move(s));
    }

    ManualClock clock;
    UIState ui{clock};
    BackgroundWork work;
    Player player{clock, work};
    std::unique_ptr<MenuModel> model;
    bool libraryEmpty = true;
    Counts counts;
    std::vector<Player::Track> playable;
    bool signedIn = false;
    DJExitStakes::Sources stakes;
    QStringList calls;
    std::vector<std::pair<QUuid, std::optional<int>>> ratings;
    int pulses = 0;
};

TEST_F(MenuModelTest, CompositionTitlesAndShortcuts) {
    const auto groups = model->menuCommands();
    ASSERT_EQ(groups.size(), 10u);
    QStringList own;
    for (const MenuGroup& g : groups)
        if (g.placement == MenuGroup::Placement::ownMenu)
            own << g.title;
    EXPECT_EQ(own, (QStringList{"B2B", "Musikbibliothek", "Gehe zu", "Wiedergabe"}));

    EXPECT_EQ(titles(model->backToBackMenu()), QStringList{"Zusammen auflegen …"});
    EXPECT_EQ(titles(model->creditsCommands()), QStringList{"Credits und Lizenzen …"});
    EXPECT_EQ(titles(model->communityCommands()), QStringList{"Musikwissen und Mix-Ideen …"});
    EXPECT_EQ(titles(model->helpCommands()), (QStringList{"Tastaturbefehle …", "Feature-Board öffnen …"}));
    EXPECT_EQ(titles(model->quitCommand()), QStringList{"Marovelle beenden"});
    EXPECT_EQ(shortcuts(model->quitCommand()), QStringList{"Ctrl+Q"});
    EXPECT_EQ(titles(model->newItemCommands()),
              (QStringList{"Neue Playlist …", "Neue Smart Playlist …", "Neuer Playlist-Ordner …"}));
    EXPECT_EQ(shortcuts(model->newItemCommands()), (QStringList{"Ctrl+N", "", ""}));
    EXPECT_EQ(titles(model->appMenuCommands()),
              (QStringList{"Einstellungen …", "Willkommen bei Marovelle …", "Einrichtungsassistent …",
                           "Kurzer Rundgang …", "Erste Schritte anzeigen", "Was ist neu …", "—", "Anmelden …",
                           "Profi-Ansicht"}));
    EXPECT_EQ(shortcuts(model->appMenuCommands()), (QStringList{"Ctrl+,", "", "", "", "", "", "", "Ctrl+Shift+E"}));
    EXPECT_EQ(titles(model->libraryMenu()),
              (QStringList{"Musik hinzufügen …", "Ordner hinzufügen …", "Aus rekordbox übernehmen …",
                           "Playlist importieren …", "Für rekordbox exportieren …",
                           "Add-ins verwalten …", "—", "Fehlende Titel suchen …", "Bibliothek wiederherstellen …",
                           "—", "Fehlgeschlagene wiederholen", "Alle abbrechen", "Fehler aus Liste entfernen", "—",
                           "Zielordner öffnen"}));
    EXPECT_EQ(shortcuts(model->libraryMenu()),
              (QStringList{"Ctrl+O", "", "", "", "", "", "", "", "Ctrl+R", "Ctrl+.", "Ctrl+K", "Ctrl+Shift+O"}));
    EXPECT_EQ(titles(model->goToMenu()),
              (QStringList{"Übersicht", "Alle Titel", "In Arbeit", "Fertig", "Alle Playlists", "Community"}));
    EXPECT_EQ(shortcuts(model->goToMenu()),
              (QStringList{"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6"}));
    EXPECT_EQ(titles(model->playbackMenu()),
              (QStringList{"Wiedergabe", "Nächster Titel", "Zufall einschalten", "Wiederholen: Aus", "—",
                           "Vorheriger Titel", "—", "Laufenden Titel bewerten", "—", "Party-Modus", "DJ-Modus",
                           "Auto-Mix einschalten", "—", "Player schließen"}));
    EXPECT_EQ(shortcuts(model->playbackMenu()),
              (QStringList{"Alt+Space", "Ctrl+Alt+Right", "Ctrl+Alt+S", "Ctrl+Alt+R", "Ctrl+Alt+Left", "",
                           "Ctrl+Shift+P", "Ctrl+Shift+D", "Ctrl+Alt+M", "Ctrl+Alt+."}));

    const MenuCommand rating = find(model->playbackMenu(), QStringLiteral("Laufenden Titel bewerten"));
    MenuGroup sub{MenuGroup::Placement::ownMenu, {}, rating.items};
    EXPECT_EQ(titles(sub), (QStringList{"6 · Waffe", "5 · Floorfiller", "4 · Stark", "3 · Solide", "2 · Füller",
                                        "1 · Aussortiert", "—", "Bewertung zurücknehmen"}));
    EXPECT_EQ(shortcuts(sub), (QStringList{"Ctrl+Alt+6", "Ctrl+Alt+5", "Ctrl+Alt+4", "Ctrl+Alt+3", "Ctrl+Alt+2",
                                           "Ctrl+Alt+1", "Ctrl+Alt+0"}));

    // Every key sequence is one Qt reads back unchanged, and no two items share one.
    QSet<QString> seen;
    std::function<void(const std::vector<MenuCommand>&)> check = [&](const std::vector<MenuCommand>& items) {
        for (const MenuCommand& c : items) {
            check(c.items);
            if (c.shortcut.isEmpty())
                continue;
            EXPECT_EQ(QKeySequence::fromString(c.shortcut, QKeySequence::PortableText).toString(QKeySequence::PortableText),
                      c.shortcut);
            EXPECT_FALSE(seen.contains(c.shortcut)) << c.shortcut.toStdString();
            seen.insert(c.shortcut);
        }
    };
    for (const MenuGroup& g : groups)
        check(g.items);
}

// Beside each item's own condition, one rule: an item whose screen, window or flow is not
// there has no action and is disabled.
TEST(MenuModelRule, WhatAnItemOpensOrCallsMustBeThere) {
    ManualClock clock;
    UIState ui{clock};
    BackgroundWork work;
    Player player{clock, work};
    const QStringList ownActions{"Erste Schritte anzeigen", "Profi-Ansicht", "Übersicht", "Alle Titel", "In Arbeit",
                                 "Fertig", "Alle Playlists", "Community", "Zufall einschalten", "Wiederholen: Aus",
                                 "Party-Modus", "DJ-Modus", "Auto-Mix einschalten"};
    EXPECT_EQ(enabledTitles(MenuModel(&ui, &player, {})), ownActions);

    using Screen = MenuModel::Screen;
    const std::pair<Screen, QStringList> screens[] = {
        {Screen::playlistPrompt, {"Neue Playlist …"}},
        {Screen::smartPlaylistPrompt, {"Neue Smart Playlist …"}},
        {Screen::folderPrompt, {"Neuer Playlist-Ordner …"}},
        {Screen::settings, {"Einstellungen …", "Add-ins verwalten …"}},
        {Screen::welcome, {"Willkommen bei Marovelle …"}},
        {Screen::setup, {"Einrichtungsassistent …"}},
        {Screen::whatsNew, {"Was ist neu …"}},
        {Screen::account, {"Anmelden …"}},
        {Screen::rekordbox, {"Aus rekordbox übernehmen …"}},
        {Screen::backups, {"Bibliothek wiederherstellen …"}},
        {Screen::playlistImport, {"Playlist importieren …"}},
    };
    for (const auto& [screen, titles] : screens) {
        MenuModel::Services services;
        services.built = [screen](Screen s) { return s == screen; };
        QStringList enabled = enabledTitles(MenuModel(&ui, &player, std::move(services)));
        for (const QString& title : ownActions)
            enabled.removeOne(title);
        EXPECT_EQ(enabled, titles) << int(screen);
    }

    // Windows by their view, flows by their entry.
    MenuModel::Services services;
    services.openWindow = [](const QString&) {};
    services.windowBuilt = [](const QString& id) { return id == u"credits"; };
    services.chooseMusicToImport = [] {};
    services.importFromRekordbox = [] {};  // while the rekordbox sheet is not built
    services.quit = [] {};
    QStringList enabled = enabledTitles(MenuModel(&ui, &player, std::move(services)));
    for (const QString& title : ownActions)
        enabled.removeOne(title);
    EXPECT_EQ(enabled, (QStringList{"Credits und Lizenzen …", "Musik hinzufügen …", "Aus rekordbox übernehmen …",
                                    "Marovelle beenden"}));
}

TEST_F(MenuModelTest, LibraryMenuEnabledStates) {
    // add, add folder, rekordbox in, playlist file in, export, add-ins, missing, restore, retry, cancel,
    // clear, destination
    struct Case {
        const char* name;
        bool dj, party, settings, empty;
        Counts counts;
        std::vector<bool> expected;
    };
    Counts missing;
    missing.missing = 2;
    Counts cancelledOnly;
    cancelledOnly.cancelled = 1;
    cancelledOnly.clearable = 1;
    Counts failed;
    failed.failed = 1;
    failed.clearable = 1;
    Counts queued;
    queued.queued = 3;
    Counts active;
    active.active = 1;
    const Case cases[] = {
        {"empty library", false, false, false, true, {}, {1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 1}},
        {"missing tracks", false, false, false, false, missing, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1}},
        {"dj mode", true, false, false, false, missing, {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"party mode", false, true, false, false, missing, {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"settings shown", false, false, true, false, {}, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"only cancelled jobs", false, false, false, false, cancelledOnly, {1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1}},
        {"failed job", false, false, false, false, failed, {1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1}},
        {"queued (paused queue too)", false, false, false, false, queued, {1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1}},
        {"active", true, false, false, false, active, {1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        ui.setDjMode(c.dj);
        ui.setPartyMode(c.party);
        ui.setShowSettings(c.settings);
        libraryEmpty = c.empty;
        counts = c.counts;
        EXPECT_EQ(enabled(model->libraryMenu()), c.expected) << c.name;
    }
}

TEST_F(MenuModelTest, ShortcutsRunOnlyEnabledItems) {
    for (const char* key : {"Ctrl+R", "Ctrl+.", "Ctrl+K"})
        EXPECT_FALSE(model->triggerShortcut(QString::fromUtf8(key))) << key;
    EXPECT_TRUE(calls.isEmpty());

    counts.failed = 1;
    counts.clearable = 1;
    counts.active = 1;
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+R")));
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+.")));
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+K")));
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+O")));
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(calls, (QStringList{"retryFailed", "cancelAll", "clearFailed", "import", "quit"}));
}

TEST_F(MenuModelTest, LibraryMenuActions) {
    libraryEmpty = false;
    counts.missing = 1;
    const MenuGroup menu = model->libraryMenu();
    find(menu, QStringLiteral("Aus rekordbox übernehmen …")).trigger();
    EXPECT_TRUE(ui.showRekordbox());
    find(menu, QStringLiteral("Playlist importieren …")).trigger();
    EXPECT_EQ(ui.playlistSheet(), PlaylistSheet::importing(std::nullopt));
    find(menu, QStringLiteral("Bibliothek wiederherstellen …")).trigger();
    EXPECT_TRUE(ui.showBackups());
    ui.setSettingsTab(SettingsTab::general);
    find(menu, QStringLiteral("Add-ins verwalten …")).trigger();
    EXPECT_TRUE(ui.showSettings());
    EXPECT_EQ(ui.settingsTab(), SettingsTab::addIns);
    find(menu, QStringLiteral("Ordner hinzufügen …")).trigger();
    find(menu, QStringLiteral("Für rekordbox exportieren …")).trigger();
    find(menu, QStringLiteral("Fehlende Titel suchen …")).trigger();
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Shift+O")));
    // The folder is made first, and opened whatever came of that.
    EXPECT_EQ(calls, (QStringList{"importFolder", "export", "missing", "ensure", "open:/tmp/Marovelle Musik"}));
}

TEST_F(MenuModelTest, GoToSwitchesPagesOnce) {
    ui.setLibrary(LibraryFilter(LibraryFilter::all));
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+2")));  // already shown: nothing
    EXPECT_EQ(pulses, 0);

    const std::pair<const char*, LibraryFilter::Case> pages[] = {
        {"Ctrl+1", LibraryFilter::dashboard}, {"Ctrl+3", LibraryFilter::active},
        {"Ctrl+4", LibraryFilter::done},      {"Ctrl+5", LibraryFilter::playlists},
        {"Ctrl+6", LibraryFilter::communityNetwork},
    };
    int expectedPulses = 0;
    for (const auto& [key, page] : pages) {
        ui.setLibrary(LibraryFilter::ofArtist(QStringLiteral("Someone")));  // a page with a payload
        EXPECT_TRUE(model->triggerShortcut(QString::fromUtf8(key)));
        EXPECT_EQ(ui.library(), LibraryFilter(page)) << key;
        EXPECT_EQ(pulses, ++expectedPulses) << key;
    }

    for (bool dj : {true, false}) {
        ui.setDjMode(dj);
        ui.setPartyMode(!dj);
        EXPECT_EQ(enabled(model->goToMenu()), std::vector<bool>(6, false));
        EXPECT_FALSE(model->triggerShortcut(QStringLiteral("Ctrl+2")));
    }
    EXPECT_EQ(ui.library(), LibraryFilter(LibraryFilter::communityNetwork));
}

TEST_F(MenuModelTest, NewItemsAndBackToBack) {
    ui.setDjMode(true);
    EXPECT_EQ(enabled(model->newItemCommands()), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(ui.playlistPrompt(), PlaylistPrompt::creating({}));
    ui.setDjMode(false);

    for (const QString& search : {QString(), QStringLiteral("techno 128")}) {
        ui.setSearchText(search);
        find(model->newItemCommands(), QStringLiteral("Neue Smart Playlist …")).trigger();
        EXPECT_EQ(ui.smartPlaylistPrompt(), SmartPlaylistPrompt::creating(search, std::nullopt, true));
    }
    ui.setFolderPrompt(FolderPrompt::renaming(QUuid::createUuid()));
    find(model->newItemCommands(), QStringLiteral("Neuer Playlist-Ordner …")).trigger();
    EXPECT_EQ(ui.folderPrompt(), FolderPrompt::creating(std::nullopt));

    ui.setPartyMode(true);
    EXPECT_TRUE(model->backToBackMenu().items.front().trigger());
    EXPECT_TRUE(model->creditsCommands().items.front().trigger());
    EXPECT_TRUE(model->communityCommands().items.front().trigger());
    for (const MenuCommand& c : model->helpCommands().items)
        EXPECT_TRUE(c.trigger());
    EXPECT_EQ(calls, (QStringList{"window:b2b", "window:credits", "window:community", "window:keyboard-shortcuts",
                                  "board"}));
}

TEST_F(MenuModelTest, ApplicationMenu) {
    ui.openSettings(SettingsTab::addIns);
    ui.setShowSettings(false);
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+,")));
    EXPECT_TRUE(ui.showSettings());
    EXPECT_EQ(ui.settingsTab(), SettingsTab::general);

    const MenuGroup menu = model->appMenuCommands();
    find(menu, QStringLiteral("Willkommen bei Marovelle …")).trigger();
    find(menu, QStringLiteral("Einrichtungsassistent …")).trigger();
    find(menu, QStringLiteral("Was ist neu …")).trigger();
    find(menu, QStringLiteral("Anmelden …")).trigger();
    EXPECT_TRUE(ui.showWelcome() && ui.showSetup() && ui.showWhatsNew() && ui.showAccount());

    signedIn = true;
    EXPECT_EQ(titles(model->appMenuCommands())[7], QStringLiteral("Konto …"));

    // The tour is blocked in both live modes and starts from any other state.
    for (auto [dj, party, expected] : {std::tuple{true, false, false}, {false, true, false}, {false, false, true}}) {
        ui.setDjMode(dj);
        ui.setPartyMode(party);
        EXPECT_EQ(find(model->appMenuCommands(), QStringLiteral("Kurzer Rundgang …")).trigger(), expected);
    }
    EXPECT_EQ(calls, QStringList{"tour"});

    QSettings defaults(QStringLiteral("Marovelle"), QStringLiteral("Marovelle"));
    defaults.setValue(QStringLiteral("firstStepsClosed"), true);
    defaults.setValue(QStringLiteral("firstStepsCollapsed"), true);
    find(model->appMenuCommands(), QStringLiteral("Erste Schritte anzeigen")).trigger();
    defaults.sync();
    EXPECT_EQ(defaults.value(QStringLiteral("firstStepsClosed")).toString(), QStringLiteral("false"));
    EXPECT_EQ(defaults.value(QStringLiteral("firstStepsCollapsed")).toString(), QStringLiteral("false"));
}

TEST_F(MenuModelTest, ProViewToggleFollowsTheState) {
    auto pro = [&] { return find(model->appMenuCommands(), QStringLiteral("Profi-Ansicht")); };
    EXPECT_EQ(pro().kind, MenuCommand::Kind::toggle);
    EXPECT_TRUE(pro().checked);
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Shift+E")));
    EXPECT_FALSE(ui.proMode());
    EXPECT_FALSE(pro().checked);
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Shift+E")));
    EXPECT_TRUE(ui.proMode());
    ui.setProModeValue(false);  // changed elsewhere
    EXPECT_FALSE(pro().checked);
}

TEST_F(MenuModelTest, PlaybackWithNothingLoaded) {
    // play, next, shuffle, repeat, previous, rating, party, dj, auto-mix, close
    EXPECT_EQ(enabled(model->playbackMenu()), (std::vector<bool>{0, 0, 1, 1, 0, 0, 1, 1, 1, 0}));
    for (const char* key : {"Alt+Space", "Ctrl+Alt+Right", "Ctrl+Alt+Left", "Ctrl+Alt+4", "Ctrl+Alt+0", "Ctrl+Alt+."})
        EXPECT_FALSE(model->triggerShortcut(QString::fromUtf8(key))) << key;
    EXPECT_TRUE(ratings.empty());
    EXPECT_FALSE(player.current());

    // With playable tracks the first one starts, with the whole library as the queue.
    playable = {track("Eins"), track("Zwei")};
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Alt+Space")));
    EXPECT_EQ(player.current(), playable[0]);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.queue(), playable);
    EXPECT_EQ(player.source().kind, Player::QueueSource::library);
    EXPECT_EQ(player.queueName(), QStringLiteral("Alle Titel"));
}

TEST_F(MenuModelTest, PlaybackTitlesAndTransport) {
    const std::vector<Player::Track> queue = {track("Eins"), track("Zwei")};
    player.play(queue[0], queue, {}, QStringLiteral("Liste"));
    EXPECT_EQ(titles(model->playbackMenu())[0], QStringLiteral("Pause"));
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Alt+Space")));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(titles(model->playbackMenu())[0], QStringLiteral("Wiedergabe"));
    playable = {track("Andere")};
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Alt+Space")));  // resumes, not the library's first
    EXPECT_EQ(player.current(), queue[0]);
    EXPECT_TRUE(player.isPlaying());

    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Alt+Right")));
    EXPECT_EQ(player.current(), queue[1]);
    // Last of the order: next only with repeat all.
    const QString repeatWords[] = {"Wiederholen: Aus", "Wiederholen: Alle", "Wiederholen: Titel", "Wiederholen: Aus"};
    const bool nextEnabled[] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(titles(model->playbackMenu())[3], repeatWords[i]);
        EXPECT_EQ(enabled(model->playbackMenu())[1], nextEnabled[i]) << i;
        model->triggerShortcut(QStringLiteral("Ctrl+Alt+R"));
    }
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Alt+Left")));
    EXPECT_EQ(player.current(), queue[0]);

    model->triggerShortcut(QStringLiteral("Ctrl+Alt+S"));
    EXPECT_TRUE(player.shuffle());
    EXPECT_EQ(titles(model->playbackMenu())[2], QStringLiteral("Zufall ausschalten"));
    model->triggerShortcut(QStringLiteral("Ctrl+Alt+M"));
    EXPECT_TRUE(player.autoMix());
    EXPECT_EQ(titles(model->playbackMenu())[11], QStringLiteral("Auto-Mix ausschalten"));

    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Alt+4")));
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Alt+0")));
    ASSERT_EQ(ratings.size(), 2u);
    EXPECT_EQ(ratings[0], std::make_pair(queue[0].id, std::optional<int>(4)));
    EXPECT_EQ(ratings[1], std::make_pair(queue[0].id, std::optional<int>()));

    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Alt+.")));
    EXPECT_FALSE(player.current());
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(MenuModelTest, ModeSwitches) {
    struct Step {
        const char* key;
        bool dj, party;
    };
    // DJ to party needs no confirmation; party again leaves both off; DJ from party.
    ui.setDjMode(true);
    for (const Step& s : {Step{"Ctrl+Shift+P", false, true}, Step{"Ctrl+Shift+P", false, false},
                          Step{"Ctrl+Shift+P", false, true}, Step{"Ctrl+Shift+D", true, false}}) {
        EXPECT_TRUE(model->triggerShortcut(QString::fromUtf8(s.key)));
        EXPECT_EQ(ui.djMode(), s.dj) << s.key;
        EXPECT_EQ(ui.partyMode(), s.party) << s.key;
    }
    EXPECT_EQ(titles(model->playbackMenu())[10], QStringLiteral("DJ-Modus beenden"));

    // Something at stake: DJ mode stays and the question is asked.
    stakes.decks[0].isPlaying = true;
    stakes.decks[0].trackTitle = QStringLiteral("Opener");
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Shift+D")));
    EXPECT_TRUE(ui.djMode());
    ASSERT_TRUE(ui.djExit());
    EXPECT_EQ(ui.djExit()->playing, QStringList{"Opener"});

    stakes = {};
    ui.setDJExit(std::nullopt);
    EXPECT_TRUE(model->triggerShortcut(QStringLiteral("Ctrl+Shift+D")));
    EXPECT_FALSE(ui.djMode());
    EXPECT_FALSE(ui.djExit());
    EXPECT_EQ(titles(model->playbackMenu())[9], QStringLiteral("Party-Modus"));
}

TEST_F(MenuModelTest, ChangesOfTheStateObjectsRebuildTheBarOnce) {
    QSignalSpy spy(model.get(), &MenuModel::changed);
    ui.setPartyMode(true);
    player.setPlaying(true);
    EXPECT_EQ(spy.count(), 0);  // told when control is back in the event loop, once
    ASSERT_TRUE(spy.wait(1000));
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace
