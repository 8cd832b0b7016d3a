#include "community/CommunityPresenceStore.h"

namespace marovelle {

CommunityPresenceStore::CommunityPresenceStore(Clock& clock, QObject* parent)
    : QObject(parent), m_timer(clock, [this] { emit heartbeat(); }) {}

CommunityPresenceStore::~CommunityPresenceStore() = default;

void CommunityPresenceStore::start() {
    if (!m_timer.isActive())
        m_timer.startEvery(heartbeatMs);
}

}  // namespace marovelle
