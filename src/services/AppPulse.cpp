#include "services/AppPulse.h"

#include <QTimer>

namespace marovelle {

AppPulse::AppPulse(Clock& clock, QObject* parent) : QObject(parent), m_loop(clock, [this] { emit pulse(false); }) {}

AppPulse::~AppPulse() = default;

void AppPulse::start() {
    if (!m_loop.isActive())
        m_loop.startEvery(intervalMs);
}

void AppPulse::finalPulse(std::function<void()> done) {
    m_loop.stop();
    QTimer::singleShot(0, this, [this, done = std::move(done)] {
        emit pulse(true);
        if (done)
            done();
    });
}

}  // namespace marovelle
