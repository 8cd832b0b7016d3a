#include "audio/engine/DJSession.h"

namespace marovelle {

void DJSession::markPlayed(const QUuid& track) {
    if (track.isNull() || m_played.contains(track))
        return;
    m_played.insert(track);
    emit playedChanged();
}

void DJSession::clear() {
    if (m_played.isEmpty())
        return;
    m_played.clear();
    emit playedChanged();
}

}  // namespace marovelle
