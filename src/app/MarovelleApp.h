#pragma once

#include <QObject>
#include <QPointer>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

namespace marovelle {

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

    // Registers the app's view types with QML (once per process) and lets `engine`
    // find the app's QML modules.
    static void prepareEngine(QQmlEngine& engine);

    // The process entry: QGuiApplication, the application object and the event loop.
    static int run(int argc, char* argv[]);

private:
    QQmlApplicationEngine* m_engine = nullptr;
    QPointer<QQuickWindow> m_mainWindow;
};

}  // namespace marovelle
