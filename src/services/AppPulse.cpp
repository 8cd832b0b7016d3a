#include "services/AppPulse.h"

namespace marovelle {

AppPulse::AppPulse(QObject* parent) : QObject(parent) {}

AppPulse::~AppPulse() = default;

void AppPulse::start() {
    if (m_loop)
        return;
    m_loop = std::make_unique<QTimer>();
    m_loop->setInterval(15 * 60 * 1000);
    m_loop->setTimerType(Qt::VeryCoarseTimer);
    connect(m_loop.get(), &QTimer::timeout, this, [this] { emit pulse(false); });
    m_loop->start();
}

void AppPulse::finalPulse(std::function<void()> done) {
    m_loop.reset();
    QTimer::singleShot(0, this, [this, done = std::move(done)] {
        emit pulse(true);
        if (done)
            done();
    });
}

}  // namespace marovelle
