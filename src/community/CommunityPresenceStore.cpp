#include "community/CommunityPresenceStore.h"

namespace marovelle {

CommunityPresenceStore::CommunityPresenceStore(QObject* parent) : QObject(parent) {}

CommunityPresenceStore::~CommunityPresenceStore() = default;

void CommunityPresenceStore::start() {
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(45'000);
    // Coarse: five seconds of slack let the system bundle wake-ups.
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer.get(), &QTimer::timeout, this, &CommunityPresenceStore::heartbeat);
    m_timer->start();
}

}  // namespace marovelle
