#include "app/MarovelleApp.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

#include <mutex>

#include "app/MenuModel.h"
#include "app/UIState.h"
#include "audio/player/Player.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/notify/DesktopNotifier.h"
#include "app/text/TextLookup.h"
#include "library/maintenance/LibraryEnvironment.h"

extern void qml_register_types_Marovelle_App();

namespace marovelle {

MarovelleApp::MarovelleApp() {
    // The interface language is settled before any store exists, so that every text a
    // store produces while it is built is already in that language.
    AppLanguage::applyToProcess();
    // Views below the shell reach the application's own UI state, never a back-to-back
    // session's second instance.
    LibraryEnvironment::setUIStateProvider([] { return static_cast<QObject*>(UIState::current()); });

    // One settings object, shared by the library store, the player and every view.
    m_settings = std::make_unique<AppSettings>();
    m_ui = std::make_unique<UIState>();
    m_manager = std::make_unique<LibraryManager>(*m_settings);
    m_manager->hooks().postNotice = [](const QString& title, const QString& body) {
        DesktopNotifier::post(title, body);
    };
    m_player = std::make_unique<Player>();

    MenuModel::Services services;
    LibraryManager* manager = m_manager.get();
    services.retryFailed = [manager] { manager->retryAllFailed(); };
    services.cancelAll = [manager] { manager->cancelAllImports(); };
    services.clearFailed = [manager] { manager->clearFailed(); };
    services.setRating = [manager](const QUuid& track, std::optional<int> rating) { manager->setRating(track, rating); };
    m_menu = std::make_unique<MenuModel>(m_ui.get(), m_player.get(), std::move(services));
    m_menu->attachLibrary(*m_manager);
    m_menu->attachSettings(*m_settings);

    m_engine = new QQmlApplicationEngine(this);
    prepareEngine(*m_engine);
}

MarovelleApp::~MarovelleApp() {
    // Views go first: they hold bindings to the state objects.
    delete m_engine;
    m_engine = nullptr;
    m_menu.reset();
    if (m_manager)
        m_manager->prepareForTermination();
}

void MarovelleApp::prepareEngine(QQmlEngine& engine) {
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Marovelle_App(); });
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

bool MarovelleApp::openMainWindow() {
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/MainWindow.qml")));
    const auto roots = m_engine->rootObjects();
    if (roots.isEmpty())
        return false;
    m_mainWindow = qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!m_mainWindow)
        return false;
    m_mainWindow->setProperty("menuModel", QVariant::fromValue(static_cast<QObject*>(m_menu.get())));
    return true;
}

QQuickWindow* MarovelleApp::mainWindow() const {
    return m_mainWindow;
}

int MarovelleApp::run(int argc, char* argv[]) {
    // Without a display there is no window system to open; scripts/run says so.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Marovelle"));
    QGuiApplication::setApplicationName(QStringLiteral("Marovelle"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Marovelle"));
    QGuiApplication::setDesktopFileName(QStringLiteral("marovelle"));
    // Closing the last window ends the application.
    QGuiApplication::setQuitOnLastWindowClosed(true);

    MarovelleApp application;
    if (!application.openMainWindow())
        return 1;
    return QGuiApplication::exec();
}

}  // namespace marovelle
