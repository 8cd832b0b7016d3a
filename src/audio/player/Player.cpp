#include "audio/player/Player.h"

namespace marovelle {

void Player::setCurrent(const std::optional<Track>& track) {
    if (track == m_current)
        return;
    m_current = track;
    emit currentChanged();
}

void Player::setPlaying(bool playing) {
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    emit isPlayingChanged();
}

}  // namespace marovelle
