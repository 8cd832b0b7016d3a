#include <gtest/gtest.h>

#include "app/MainWindowSheets.h"
#include "app/UIState.h"
#include "platform/work/ManualClock.h"

using namespace marovelle;

namespace {

void request(MainWindowSheets::Sheet sheet, UIState& ui) {
    switch (sheet) {
    case MainWindowSheets::settings: ui.setShowSettings(true); break;
    case MainWindowSheets::relink: ui.setRelink(std::make_shared<RelinkSession>()); break;
    case MainWindowSheets::backups: ui.setShowBackups(true); break;
    case MainWindowSheets::playlistPrompt: ui.setPlaylistPrompt(PlaylistPrompt::creating({})); break;
    case MainWindowSheets::folderPrompt: ui.setFolderPrompt(FolderPrompt::creating(std::nullopt)); break;
    case MainWindowSheets::smartPlaylistPrompt: ui.setSmartPlaylistPrompt(SmartPlaylistPrompt::editing(QUuid::createUuid())); break;
    case MainWindowSheets::playlistSheet: ui.setPlaylistSheet(PlaylistSheet::importing(std::nullopt)); break;
    case MainWindowSheets::tagEditor: ui.setTagEditor(Job()); break;
    case MainWindowSheets::whatsNew: ui.setShowWhatsNew(true); break;
    case MainWindowSheets::setup: ui.setShowSetup(true); break;
    case MainWindowSheets::rekordbox: ui.setShowRekordbox(true); break;
    case MainWindowSheets::smartTagging: ui.setShowSmartTagging(true); break;
    case MainWindowSheets::profile: ui.setShowProfile(true); break;
    case MainWindowSheets::account: ui.setShowAccount(true); break;
    }
}

}  // namespace

// Every sheet: asked for during the intro it stays closed, and opens once the launch is
// ready without being asked again; closing writes its field back, also during the intro.
TEST(MainWindowSheets, EachSheetWaitsForTheLaunchAndClosesItsField) {
    for (const auto sheet : MainWindowSheets::allSheets) {
        ManualClock clock;
        UIState ui{clock};
        MainWindowSheets sheets(ui);
        int tours = 0;
        sheets.setOnSetupClosed([&] { ++tours; });
        request(sheet, ui);
        EXPECT_TRUE(MainWindowSheets::requested(sheet, ui)) << sheet;
        EXPECT_FALSE(MainWindowSheets::presented(sheet, ui, false)) << sheet;
        EXPECT_EQ(sheets.current(), std::nullopt) << sheet;
        sheets.setLaunchReady(true);
        EXPECT_TRUE(MainWindowSheets::presented(sheet, ui, true)) << sheet;
        if (MainWindowSheets::hostedElsewhere(sheet)) {
            EXPECT_EQ(sheets.current(), std::nullopt);
        } else {
            EXPECT_EQ(sheets.current(), sheet);
            EXPECT_FALSE(sheets.title().isEmpty()) << sheet;
            sheets.closeCurrent();
        }
        MainWindowSheets::close(sheet, ui);
        EXPECT_FALSE(MainWindowSheets::requested(sheet, ui)) << sheet;
        EXPECT_EQ(tours, sheet == MainWindowSheets::setup ? 1 : 0) << sheet;
    }
}

TEST(MainWindowSheets, OneAtATimeInTheTablesOrder) {
    ManualClock clock;
    UIState ui{clock};
    MainWindowSheets sheets(ui);
    ui.setShowAccount(true);
    ui.setShowWhatsNew(true);
    // Closing during the intro writes through.
    ui.setShowBackups(true);
    sheets.closeCurrent();
    EXPECT_TRUE(ui.showBackups());
    MainWindowSheets::close(MainWindowSheets::backups, ui);
    EXPECT_FALSE(ui.showBackups());
    sheets.setLaunchReady(true);
    EXPECT_EQ(sheets.current(), MainWindowSheets::whatsNew);
    sheets.closeCurrent();
    EXPECT_FALSE(ui.showWhatsNew());
    EXPECT_EQ(sheets.current(), MainWindowSheets::account);
}
