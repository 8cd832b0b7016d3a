#pragma once

#include <QObject>

class QSocketNotifier;

namespace marovelle {

// Wakes the thread that made it from a real-time thread: `signal` only writes to an eventfd,
// so it never locks or allocates; `woken` follows on the owner's event loop, once for any
// number of signals since the last one.
class RealtimeWake : public QObject {
    Q_OBJECT
public:
    explicit RealtimeWake(QObject* parent = nullptr);
    ~RealtimeWake() override;

    void signal() noexcept;

signals:
    void woken();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace marovelle
