#include "app/PlayingSourceProvider.h"

namespace marovelle {

PlayingSourceProvider::PlayingSourceProvider(Player& player, QObject* parent)
    : QObject(parent), m_player(&player), m_source(playingSourceFor(player.isPlaying(), player.source())) {
    connect(&player, &Player::isPlayingChanged, this, &PlayingSourceProvider::follow);
    connect(&player, &Player::sourceChanged, this, &PlayingSourceProvider::follow);
}

std::optional<Player::QueueSource> PlayingSourceProvider::playingSourceFor(bool isPlaying,
                                                                           const Player::QueueSource& source) {
    if (!isPlaying)
        return std::nullopt;
    return source;
}

QString PlayingSourceProvider::idText() const {
    if (!m_source || m_source->id.isNull())
        return {};
    return m_source->id.toString(QUuid::WithoutBraces).toUpper();
}

void PlayingSourceProvider::follow() {
    if (!m_player)
        return;
    const auto source = playingSourceFor(m_player->isPlaying(), m_player->source());
    if (source == m_source)
        return;
    m_source = source;
    emit playingSourceChanged();
}

}  // namespace marovelle
