#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace marovelle {

class LibraryManager;
class Player;

// Finds, installs and applies new releases. The application owns the one instance; main thread only.
// This build carries no installer yet, so no quit is ever held back for one.
class AppUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    explicit AppUpdater(QObject* parent = nullptr);
    ~AppUpdater() override;

    // Keeps the four for its restart rules and starts the update machinery.
    void start(Player* player, QObject* engine, LibraryManager* manager, QObject* ui);
    bool isStarted() const { return m_started; }
    const QString& status() const { return m_status; }

    // True only when a prepared update was to be installed on this quit, the installer has
    // not committed yet and the restart rules hold the quit back now; the pending
    // installation is then withdrawn.
    bool interceptTermination();

signals:
    void statusChanged();

private:
    QPointer<Player> m_player;
    QPointer<QObject> m_engine;
    QPointer<LibraryManager> m_manager;
    QPointer<QObject> m_ui;
    bool m_started = false;
    bool m_installOnQuit = false;
    QString m_status;
};

}  // namespace marovelle
