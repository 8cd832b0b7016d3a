#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

namespace marovelle {

class AccountManager;
class AddInManager;
class AppDelegate;
class AppSettings;
class BackgroundWork;
class Clock;
class DJEngine;
class InstanceChannel;
class ImportPipeline;
class IntroSound;
class LibraryBackups;
class LibraryFeed;
class LibraryManager;
class MenuModel;
class Player;
class UIState;
class WindowOpener;

// The application: builds the process-wide state objects in their fixed order and
// declares the main window.
class MarovelleApp : public QObject {
    Q_OBJECT
public:
    MarovelleApp();
    ~MarovelleApp() override;

    // Loads the main window; false when its view cannot be built.
    bool openMainWindow();
    QQuickWindow* mainWindow() const;

    // The process-wide state objects; every window shares them.
    UIState& ui() const { return *m_ui; }
    AppSettings& settings() const { return *m_settings; }
    LibraryManager& manager() const { return *m_manager; }
    Player& player() const { return *m_player; }
    MenuModel& menu() const { return *m_menu; }
    // The auxiliary windows, opened by identifier.
    WindowOpener& windows() const { return *m_windows; }

    DJEngine& djEngine() const { return *m_djEngine; }
    AccountManager& account() const { return *m_account; }
    LibraryFeed& feed() const { return *m_feed; }
    AppDelegate& delegate() const { return *m_delegate; }
    // The one background-work service and the one clock; everything built here gets these.
    BackgroundWork& work() const { return *m_work; }
    Clock& clock() const { return *m_clock; }

    // Hands the application's objects to the process-wide services that need them. Runs
    // each time a main window comes on screen; services already running stay as they are.
    void wireStores();
    // What saving edited tags needs of the layers above the library store.
    static void supplyTagSaveServices(LibraryManager& manager);
    // Routes a link the desktop opened with the application: a back-to-back invitation,
    // the Mixcloud sign-in redirect, or a playlist link or exchange file; anything else is
    // dropped.
    void handleOpenURL(const QUrl& url);
    // The launch intro: full (with its sound, where one may play) or short.
    bool fullIntro() const { return m_fullIntro; }
    IntroSound* introSound() const { return m_introSound.get(); }

    // Registers the app's view types with QML (once per process) and lets `engine`
    // find the app's QML modules.
    static void prepareEngine(QQmlEngine& engine);

    // The process entry: QGuiApplication, the application object and the event loop.
    static int run(int argc, char* argv[]);

private:
    void startIntro();
    // What every view of the main window reaches: the state objects, the feed, the
    // progress store and the colour scheme the appearance setting asks for.
    void installEnvironment();

    // First in, last out: every store below may hold on to them.
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<BackgroundWork> m_work;
    AppDelegate* m_delegate = nullptr;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<UIState> m_ui;
    std::unique_ptr<AddInManager> m_addIns;
    std::unique_ptr<LibraryManager> m_manager;
    std::unique_ptr<ImportPipeline> m_importPipeline;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<DJEngine> m_djEngine;
    std::unique_ptr<AccountManager> m_account;
    std::unique_ptr<LibraryFeed> m_feed;
    std::unique_ptr<LibraryBackups> m_backups;
    std::unique_ptr<IntroSound> m_introSound;
    bool m_fullIntro = false;
    std::unique_ptr<MenuModel> m_menu;
    QQmlApplicationEngine* m_engine = nullptr;
    std::unique_ptr<WindowOpener> m_windows;
    QPointer<QQuickWindow> m_mainWindow;
};

}  // namespace marovelle
