#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

namespace marovelle {

// Tells the community that this user is online, every 45 seconds while the app runs.
class CommunityPresenceStore : public QObject {
    Q_OBJECT

public:
    explicit CommunityPresenceStore(QObject* parent = nullptr);
    ~CommunityPresenceStore() override;

    // Does nothing while the timer exists.
    void start();
    bool isRunning() const { return m_timer != nullptr; }
    const QTimer* timer() const { return m_timer.get(); }

signals:
    void heartbeat();

private:
    std::unique_ptr<QTimer> m_timer;
};

}  // namespace marovelle
