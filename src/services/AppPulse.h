#pragma once

#include <QObject>

#include <functional>

#include "platform/work/ClockTimer.h"

namespace marovelle {

// The usage pulse (the application owns the one instance): a loop that reports now and
// then that the app is in use.
class AppPulse : public QObject {
    Q_OBJECT

public:
    static constexpr int intervalMs = 15 * 60 * 1000;

    explicit AppPulse(Clock& clock, QObject* parent = nullptr);
    ~AppPulse() override;

    bool isRunning() const { return m_loop.isActive(); }

    // Starts the loop unless one runs.
    void start();
    // Cancels the loop, waits for it to end and sends the session's last pulse; `done`
    // runs on the main thread afterwards.
    void finalPulse(std::function<void()> done);

signals:
    void pulse(bool last);

private:
    ClockTimer m_loop;
};

}  // namespace marovelle
