#include "audio/player/Player.h"
#include "audio/player/LiveHandover.h"
#include "library/settings/StoredValue.h"

#include <QSettings>

#include <algorithm>
#include <random>

#include "text/TextLookup.h"

namespace marovelle {

Player::Player(QObject* parent)
    : QObject(parent), m_marker(new PlaybackMarker(this)), m_queueName(localizedText(QStringLiteral("Alle Titel"))) {}

namespace {
std::mt19937& randomSource() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

bool holds(const std::vector<QUuid>& ids, const QUuid& id) { return std::ranges::find(ids, id) != ids.end(); }
}  // namespace

void Player::setCurrent(const std::optional<Track>& track) {
    if (track == m_current)
        return;
    m_current = track;
    m_marker->set(m_current ? m_current->id : QUuid(), m_isPlaying);
    emit currentChanged();
}

void Player::setPlaying(bool playing) {
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    m_marker->set(m_current ? m_current->id : QUuid(), m_isPlaying);
    emit isPlayingChanged();
}

namespace {
void store(const char* key, const QVariant& value) {
    stored::userDefaults().setValue(QLatin1String(key), value);
}
}  // namespace

void Player::setTempo(double percent) {
    if (percent == m_tempo)
        return;
    m_tempo = percent;
    emit tempoChanged();
}

void Player::setQueue(std::vector<Track> queue) {
    if (queue == m_queue)
        return;
    m_queue = std::move(queue);
    emit queueChanged();
}

void Player::setOrder(std::vector<QUuid> order) {
    if (order == m_order)
        return;
    m_order = std::move(order);
    emit orderChanged();
}

void Player::setManualIDs(QSet<QUuid> ids) {
    if (ids == m_manualIDs)
        return;
    m_manualIDs = std::move(ids);
    emit manualIDsChanged();
}

void Player::play(const Track& track, const std::vector<Track>& queue, const QueueSource& source,
                  const QString& name) {
    m_excludedIDs.clear();
    m_guestIDs.clear();
    setManualIDs({});
    std::vector<Track> candidates = queue.empty() ? std::vector<Track>{track} : queue;
    if (std::ranges::none_of(candidates, [&](const Track& t) { return t.id == track.id; }))
        candidates.insert(candidates.begin(), track);
    std::vector<Track> unique;
    QSet<QUuid> seen;
    for (Track& t : candidates) {
        if (!seen.contains(t.id)) {
            seen.insert(t.id);
            unique.push_back(std::move(t));
        }
    }
    setQueue(std::move(unique));
    m_queueSource = source;
    m_queueName = name;
    if (m_current && m_current->id == track.id) {
        rebuildOrder(m_shuffle);
        resume();
        return;
    }
    setCurrent(track);
    rebuildOrder(m_shuffle);
    load(track);
}

void Player::load(const Track& track) {
    setCurrent(track);
    m_listeningSession = QUuid::createUuid();
    m_time = 0;
    QSet<QUuid> manual = m_manualIDs;
    manual.remove(track.id);
    setManualIDs(std::move(manual));
    setPlaying(true);
}

void Player::startQueue(const Track& track) {
    play(track, {track}, QueueSource{QueueSource::library, {}}, localizedText(QStringLiteral("Warteschlange")));
}

void Player::addGuest(const Track& track) {
    m_excludedIDs.remove(track.id);
    if (std::ranges::none_of(m_queue, [&](const Track& t) { return t.id == track.id; })) {
        std::vector<Track> queue = m_queue;
        queue.push_back(track);
        setQueue(std::move(queue));
        m_guestIDs.insert(track.id);
    }
}

void Player::playNext(const Track& track) {
    if (!m_current) {
        startQueue(track);
        return;
    }
    if (m_current->id == track.id)
        return;
    addGuest(track);
    std::vector<QUuid> order = m_order;
    std::erase(order, track.id);
    const auto current = std::ranges::find(order, m_current->id);
    const qsizetype i = current == order.end() ? -1 : qsizetype(current - order.begin());
    order.insert(order.begin() + std::min(qsizetype(order.size()), i + 1), track.id);
    setOrder(std::move(order));
    QSet<QUuid> manual = m_manualIDs;
    manual.insert(track.id);
    setManualIDs(std::move(manual));
}

void Player::enqueue(const Track& track) {
    if (!m_current) {
        startQueue(track);
        return;
    }
    addGuest(track);
    if (!holds(m_order, track.id)) {
        std::vector<QUuid> order = m_order;
        order.push_back(track.id);
        setOrder(std::move(order));
    }
    QSet<QUuid> manual = m_manualIDs;
    manual.insert(track.id);
    setManualIDs(std::move(manual));
}

std::vector<Player::Track> Player::upNext() const {
    std::vector<Track> tracks;
    const auto place = placeInOrder();
    if (!place)
        return tracks;
    for (size_t i = size_t(*place) + 1; i < m_order.size(); ++i) {
        const auto it = std::ranges::find_if(m_queue, [&](const Track& t) { return t.id == m_order[i]; });
        if (it != m_queue.end())
            tracks.push_back(*it);
    }
    return tracks;
}

Player::QueueSnapshot Player::queueSnapshot() const {
    return {m_queue, m_order, m_manualIDs, m_guestIDs, m_excludedIDs,
            m_current ? std::optional<QUuid>(m_current->id) : std::nullopt};
}

void Player::undoQueueChange(const QueueSnapshot& snapshot, const QUuid& added) {
    // The player moved on since the edit: only the added track leaves what plays next.
    if (!snapshot.currentID || !m_current || m_current->id != *snapshot.currentID) {
        removeFromUpNext(added);
        return;
    }
    setQueue(snapshot.queue);
    setOrder(snapshot.order);
    setManualIDs(snapshot.manualIDs);
    m_guestIDs = snapshot.guestIDs;
    m_excludedIDs = snapshot.excludedIDs;
}

void Player::removeFromUpNext(const QUuid& id) {
    const std::vector<Track> upcoming = upNext();
    if (std::ranges::none_of(upcoming, [&](const Track& t) { return t.id == id; }))
        return;
    m_excludedIDs.insert(id);
    std::vector<QUuid> order = m_order;
    std::erase(order, id);
    setOrder(std::move(order));
    QSet<QUuid> manual = m_manualIDs;
    manual.remove(id);
    setManualIDs(std::move(manual));
}

Player::LiveSession Player::liveSession() {
    LiveSession session{m_queue, m_order, m_manualIDs, m_guestIDs, m_excludedIDs, m_queueSource, m_queueName};
    stop();
    return session;
}

void Player::resumeLive(const LiveSession& session, const LiveHandover& handover) {
    const Track& track = handover.track;
    if (session.queue.empty()) {
        startQueue(track);
    } else {
        setQueue(session.queue);
        setManualIDs(session.manualIDs);
        m_guestIDs = session.guestIDs;
        m_excludedIDs = session.excludedIDs;
        m_queueSource = session.source;
        m_queueName = session.name;
        std::vector<QUuid> order = session.order;
        // A track the decks brought from elsewhere joins the queue where it plays now.
        if (std::ranges::none_of(m_queue, [&](const Track& t) { return t.id == track.id; })) {
            addGuest(track);
            order.insert(order.begin(), track.id);
        }
        setOrder(std::move(order));
        load(track);
    }
    m_time = handover.position;
    setPlaying(handover.playing);
}

void Player::pause() { setPlaying(false); }

void Player::resume() {
    if (m_current)
        setPlaying(true);
}

void Player::stop() {
    setCurrent(std::nullopt);
    setPlaying(false);
    setTempo(0);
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
    load(Track(*it));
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
    if (m_shuffle) {
        std::vector<QUuid> order = m_order;
        std::shuffle(order.begin(), order.end(), randomSource());
        setOrder(std::move(order));
    }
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
    rebuildOrder(true);
    store("playerShuffle", on);
    emit shuffleChanged();
}

void Player::setAutoMix(bool on) {
    m_autoMix = on;
    store("playerAutoMix", on);
    emit autoMixChanged();
}

void Player::rebuildOrder(bool keepCurrentFirst) {
    std::vector<QUuid> order;
    order.reserve(m_queue.size());
    for (const Track& t : m_queue) {
        if (!m_excludedIDs.contains(t.id))
            order.push_back(t.id);
    }
    if (m_shuffle) {
        std::shuffle(order.begin(), order.end(), randomSource());
        if (keepCurrentFirst && m_current) {
            if (const auto it = std::ranges::find(order, m_current->id); it != order.end())
                std::rotate(order.begin(), it, it + 1);
        }
    }
    setOrder(std::move(order));
}

}  // namespace marovelle
