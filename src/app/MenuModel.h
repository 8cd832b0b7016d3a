#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

#include "app/DJExitStakes.h"
#include "ui/library/LibraryFilter.h"
#include "app/MenuCommand.h"
#include "audio/player/Player.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

class AppSettings;
class UIState;

// The menu bar's commands over the application's state objects. It keeps no state of
// its own: every build looks the titles up anew and reads the enabled states from the
// current values, and every action changes the state objects or calls a service.
class MenuModel : public QObject {
    Q_OBJECT
    // The bar for the view: per menu its title and items (kind, title, shortcut, keys,
    // enabled, checked, items, and group, item, sub: the place `trigger` takes).
    Q_PROPERTY(QVariantList menus READ menus NOTIFY changed)

public:
    // What an item whose title ends in " …" opens inside the main window.
    enum class Screen {
        playlistPrompt, smartPlaylistPrompt, folderPrompt,  // the name and rule sheets
        settings, welcome, setup, whatsNew, account,        // the guidance and account screens
        rekordbox, backups, playlistImport,                 // the library's sheets
    };

    // What the commands reach beyond the UI state and the player. Every entry may stay
    // empty: an item that calls an empty entry, or opens a screen or window that is not
    // built, has no action and is disabled (a read counts as empty or zero).
    struct Services {
        // Library store.
        std::function<bool()> libraryEmpty;
        std::function<LibraryManager::Counts()> libraryCounts;
        std::function<std::vector<Player::Track>()> playerTracks;
        // Whether there is anything to play, without building the list; default: asks playerTracks.
        std::function<bool()> hasPlayerTracks;
        std::function<void()> retryFailed;
        std::function<void()> cancelAll;
        std::function<void()> clearFailed;
        std::function<void(const QUuid& track, std::optional<int> rating)> setRating;
        // Panels and flows of other parts of the program.
        std::function<void()> chooseMusicToImport;
        // Folders: the desktop's file panels choose files or folders, never both at once.
        std::function<void()> chooseFolderToImport;
        std::function<void()> exportForRekordbox;
        // Reads a chosen rekordbox collection and takes it over, while the rekordbox sheet
        // that would preview it is not there.
        std::function<void()> importFromRekordbox;
        std::function<void()> startMissingFileSearch;
        std::function<void()> startLibraryTour;
        std::function<void()> openFeatureBoard;
        // Whether the main window presents that screen.
        std::function<bool(Screen)> built;
        // Auxiliary windows by identifier ("b2b", …), and whether a window has its content.
        std::function<void(const QString& id)> openWindow;
        std::function<bool(const QString& id)> windowBuilt;
        std::function<bool()> signedIn;
        // The destination folder and the desktop's opener.
        std::function<void()> ensureDestinationFolder;
        std::function<QUrl()> destination;
        std::function<void(const QUrl&)> openUrl;
        // The haptic pulse of a page switch.
        std::function<void()> pressFeedback;
        // What leaving DJ mode would interrupt, read off the engine, live room and session.
        std::function<DJExitStakes::Sources()> djExitSources;
        // Ends the application through its quit sequence.
        std::function<void()> quit;
    };

    MenuModel(UIState* ui, Player* player, Services services, QObject* parent = nullptr);

    // Fills the library and destination entries from the real stores and rebuilds on their changes.
    void attachLibrary(LibraryManager& manager);
    void attachSettings(AppSettings& settings);
    // Rebuilds whenever `source` publishes a change (the account, for its item's title).
    void follow(QObject& source) { watch(&source); }

    // The whole command set, then the items the desktop's own menus hold on other systems.
    std::vector<MenuGroup> menuCommands() const;
    MenuGroup backToBackMenu() const;
    MenuGroup creditsCommands() const;
    MenuGroup communityCommands() const;
    MenuGroup helpCommands() const;
    MenuGroup newItemCommands() const;
    MenuGroup appMenuCommands() const;
    MenuGroup libraryMenu() const;
    MenuGroup goToMenu() const;
    MenuGroup playbackMenu() const;
    MenuGroup quitCommand() const;

    // Every item of a fresh build in bar order, submenu entries after their submenu; an
    // entry of a disabled submenu counts as disabled. Separators are left out.
    std::vector<MenuCommand> allCommands() const;

    QVariantList menus() const;
    // Chooses the item at that place of a fresh build (`sub` inside a submenu); false when disabled.
    Q_INVOKABLE bool trigger(int group, int item, int sub = -1) const;

    // Runs the enabled command bound to `shortcut` (portable form); false when none.
    bool triggerShortcut(const QString& shortcut) const;

    // Actions.
    void openDestinationFolder() const;
    void selectLibrary(const LibraryFilter& filter) const;
    void playOrPause() const;
    void rateCurrent(int value) const;
    void clearRating() const;
    void toggleParty() const;
    void toggleDJ() const;
    void showFirstSteps() const;

signals:
    // The state objects published changes: the bar is built anew. Changes that come
    // together (an import's progress) are told once, when control returns to the event loop.
    void changed();

private:
    void watch(QObject* source);
    // The action of an item that opens a screen or a window; none while it is not built.
    std::function<void()> opening(Screen screen, std::function<void()> action) const;
    std::function<void()> openingWindow(const QString& id) const;
    // A group of the application menu with one item that opens a window.
    MenuGroup windowCommand(const QString& title, const QString& id) const;

    QPointer<UIState> m_ui;
    QPointer<Player> m_player;
    Services m_services;
    QTimer m_pending;
};

}  // namespace marovelle
