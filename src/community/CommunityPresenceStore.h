#pragma once

#include <QObject>

#include "platform/work/ClockTimer.h"

namespace marovelle {

// Tells the community that this user is online, every 45 seconds while the app runs.
class CommunityPresenceStore : public QObject {
    Q_OBJECT

public:
    static constexpr int heartbeatMs = 45'000;

    explicit CommunityPresenceStore(Clock& clock, QObject* parent = nullptr);
    ~CommunityPresenceStore() override;

    // Does nothing while the heartbeat runs.
    void start();
    bool isRunning() const { return m_timer.isActive(); }

signals:
    void heartbeat();

private:
    ClockTimer m_timer;
};

}  // namespace marovelle
