#include "audio/player/Player.h"

#include <QSettings>

#include <algorithm>
#include <random>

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

namespace {
void store(const char* key, const QVariant& value) {
    QSettings(QStringLiteral("Marovelle"), QStringLiteral("Marovelle")).setValue(QLatin1String(key), value);
}
}  // namespace

void Player::play(const Track& track, const std::vector<Track>& queue, const QueueSource& source,
                  const QString& name) {
    if (m_current && m_current->id == track.id) {
        resume();
        return;
    }
    m_queue = queue;
    m_queueSource = source;
    m_queueName = name;
    rebuildOrder();
    setCurrent(track);
    setPlaying(true);
}

void Player::pause() { setPlaying(false); }

void Player::resume() {
    if (m_current)
        setPlaying(true);
}

void Player::stop() {
    setCurrent(std::nullopt);
    setPlaying(false);
}

std::optional<qsizetype> Player::placeInOrder() const {
    if (!m_current)
        return std::nullopt;
    const auto it = std::find(m_order.begin(), m_order.end(), m_current->id);
    if (it == m_order.end())
        return std::nullopt;
    return it - m_order.begin();
}

void Player::playID(const QUuid& id) {
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Track& t) { return t.id == id; });
    if (it == m_queue.end())
        return;
    setCurrent(*it);
    setPlaying(true);
}

void Player::next() {
    const auto place = placeInOrder();
    if (!place)
        return;
    if (*place + 1 < qsizetype(m_order.size())) {
        playID(m_order[*place + 1]);
        return;
    }
    if (m_repeatMode != RepeatMode::all || m_order.empty())
        return;
    if (m_shuffle)
        rebuildOrder();
    playID(m_order.front());
}

void Player::previous() {
    // Without a playing position yet, the first track (or one outside the order) just stays.
    const auto place = placeInOrder();
    if (!place || *place == 0)
        return;
    playID(m_order[*place - 1]);
}

bool Player::canGoNext() const {
    const auto place = placeInOrder();
    if (!place)
        return false;
    if (*place + 1 < qsizetype(m_order.size()))
        return true;
    return m_repeatMode == RepeatMode::all && m_order.size() > 1;
}

void Player::cycleRepeat() {
    m_repeatMode = m_repeatMode == RepeatMode::off ? RepeatMode::all
                   : m_repeatMode == RepeatMode::all ? RepeatMode::one
                                                     : RepeatMode::off;
    store("playerRepeat", int(m_repeatMode));
    emit repeatModeChanged();
}

void Player::setShuffle(bool on) {
    m_shuffle = on;
    rebuildOrder();
    store("playerShuffle", on);
    emit shuffleChanged();
}

void Player::setAutoMix(bool on) {
    m_autoMix = on;
    store("playerAutoMix", on);
    emit autoMixChanged();
}

void Player::rebuildOrder() {
    std::vector<QUuid> order;
    order.reserve(m_queue.size());
    for (const Track& t : m_queue)
        order.push_back(t.id);
    if (m_shuffle)
        std::shuffle(order.begin(), order.end(), std::mt19937(std::random_device{}()));
    if (order == m_order)
        return;
    m_order = std::move(order);
    emit orderChanged();
}

}  // namespace marovelle
