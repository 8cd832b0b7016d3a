#pragma once

#include <QObject>
#include <QUuid>

#include <functional>

namespace marovelle {

// Shares what the DJ is playing while sharing is on. The application owns
// the one instance; main thread only.
class LiveActivityStore : public QObject {
    Q_OBJECT

public:
    explicit LiveActivityStore(QObject* parent = nullptr);
    ~LiveActivityStore() override;

    bool isStopped() const { return m_stopped; }
    const QUuid& sessionID() const { return m_sessionID; }

    // Marks sharing as stopped, renews the session id and ends the loop; `done` runs on
    // the main thread when the closing work has finished.
    void stopForQuit(std::function<void()> done);
    // Sharing goes on after a quit that was called off after `stopForQuit`.
    void resumeAfterCancelledQuit();

signals:
    void stoppedChanged();

private:
    bool m_stopped = false;
    QUuid m_sessionID = QUuid::createUuid();
};

}  // namespace marovelle
