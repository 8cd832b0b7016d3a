#include "community/LiveActivityStore.h"

#include <QTimer>

namespace marovelle {

LiveActivityStore::LiveActivityStore(QObject* parent) : QObject(parent) {}

LiveActivityStore::~LiveActivityStore() = default;

void LiveActivityStore::stopForQuit(std::function<void()> done) {
    if (!m_stopped) {
        m_stopped = true;
        emit stoppedChanged();
    }
    m_sessionID = QUuid::createUuid();
    QTimer::singleShot(0, this, [done = std::move(done)] {
        if (done)
            done();
    });
}

void LiveActivityStore::resumeAfterCancelledQuit() {
    if (!m_stopped)
        return;
    m_stopped = false;
    emit stoppedChanged();
}

}  // namespace marovelle
