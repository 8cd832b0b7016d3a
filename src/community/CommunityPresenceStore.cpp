#include "community/CommunityPresenceStore.h"

namespace marovelle {

CommunityPresenceStore& CommunityPresenceStore::shared() {
    // Its own clock until the application builds the store.
    static CommunityPresenceStore* store = new CommunityPresenceStore(*Clock::system().release());
    return *store;
}

CommunityPresenceStore::CommunityPresenceStore(Clock& clock, QObject* parent)
    : QObject(parent), m_timer(clock, [this] { emit heartbeat(); }) {}

CommunityPresenceStore::~CommunityPresenceStore() = default;

void CommunityPresenceStore::start() {
    if (!m_timer.isActive())
        m_timer.startEvery(heartbeatMs);
}

}  // namespace marovelle
