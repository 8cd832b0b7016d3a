#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

namespace marovelle {

class AppSettings;
class LibraryManager;
class MenuModel;
class Player;
class UIState;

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

    // Registers the app's view types with QML (once per process) and lets `engine`
    // find the app's QML modules.
    static void prepareEngine(QQmlEngine& engine);

    // The process entry: QGuiApplication, the application object and the event loop.
    static int run(int argc, char* argv[]);

private:
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<UIState> m_ui;
    std::unique_ptr<LibraryManager> m_manager;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<MenuModel> m_menu;
    QQmlApplicationEngine* m_engine = nullptr;
    QPointer<QQuickWindow> m_mainWindow;
};

}  // namespace marovelle
