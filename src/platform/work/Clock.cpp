#include "platform/work/Clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

namespace marovelle {

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    ~SystemClock() override { qDeleteAll(m_timers); }

    qint64 now() const override { return m_elapsed.elapsed(); }

    Handle after(int ms, std::function<void()> task) override { return start(ms, true, std::move(task)); }
    Handle every(int ms, std::function<void()> task) override { return start(ms, false, std::move(task)); }

    void cancel(Handle handle) override {
        if (QTimer* timer = m_timers.take(handle)) {
            // Stopped at once: the task's owner may be gone before the deferred delete.
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    Handle start(int ms, bool once, std::function<void()> task) {
        const Handle handle = ++m_next;
        auto* timer = new QTimer;
        // Short delays (tooltips, polls) should not drift by coarse slack; long ones may,
        // so the system can bundle wake-ups.
        timer->setTimerType(ms < 1000 ? Qt::PreciseTimer : Qt::CoarseTimer);
        timer->setSingleShot(once);
        timer->setInterval(ms);
        QObject::connect(timer, &QTimer::timeout, timer, [this, handle, once, task = std::move(task)] {
            if (once) {
                if (QTimer* t = m_timers.take(handle))
                    t->deleteLater();
            }
            task();
        });
        m_timers.insert(handle, timer);
        timer->start();
        return handle;
    }

    QElapsedTimer m_elapsed;
    QHash<Handle, QTimer*> m_timers;
    Handle m_next = 0;
};

}  // namespace

std::unique_ptr<Clock> Clock::system() {
    return std::make_unique<SystemClock>();
}

}  // namespace marovelle
