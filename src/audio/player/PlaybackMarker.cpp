#include "audio/player/PlaybackMarker.h"

namespace marovelle {

void PlaybackMarker::setCurrentID(const std::optional<QUuid>& id) {
    if (id == m_currentID)
        return;
    m_currentID = id;
    emit currentIDChanged();
}

void PlaybackMarker::setPlaying(bool playing) {
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged();
}

}  // namespace marovelle
