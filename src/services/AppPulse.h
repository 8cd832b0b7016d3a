#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace marovelle {

// The usage pulse (the application owns the one instance): a loop that reports now and then that the app is in use.
class AppPulse : public QObject {
    Q_OBJECT

public:
    explicit AppPulse(QObject* parent = nullptr);
    ~AppPulse() override;

    // The running pulse loop, or none.
    const QTimer* loop() const { return m_loop.get(); }

    // Starts the loop unless one runs.
    void start();
    // Cancels the loop, waits for it to end and sends the session's last pulse; `done`
    // runs on the main thread afterwards.
    void finalPulse(std::function<void()> done);

signals:
    void pulse(bool last);

private:
    std::unique_ptr<QTimer> m_loop;
};

}  // namespace marovelle
