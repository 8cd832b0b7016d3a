#include "app/MarovelleApp.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

#include <mutex>

#include "app/UIState.h"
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
    m_engine = new QQmlApplicationEngine(this);
    prepareEngine(*m_engine);
}

void MarovelleApp::prepareEngine(QQmlEngine& engine) {
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Marovelle_App(); });
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

MarovelleApp::~MarovelleApp() {
    delete m_engine;
}

bool MarovelleApp::openMainWindow() {
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/MainWindow.qml")));
    const auto roots = m_engine->rootObjects();
    if (roots.isEmpty())
        return false;
    m_mainWindow = qobject_cast<QQuickWindow*>(roots.constFirst());
    return m_mainWindow != nullptr;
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
