// The player's queue and play order, the hand-queue operations, the saved and handed-over
// queue states and the re-sync with the source list.
#include "audio/player/Player.h"

#include <algorithm>

#include "text/TextLookup.h"

namespace marovelle {

namespace {

bool holds(const std::vector<QUuid>& ids, const QUuid& id) { return std::ranges::find(ids, id) != ids.end(); }

bool holds(const std::vector<Player::Track>& tracks, const QUuid& id) {
    return std::ranges::any_of(tracks, [&](const Player::Track& t) { return t.id == id; });
}

// The tracks in order, each id once: its first entry wins.
std::vector<Player::Track> unique(const std::vector<Player::Track>& tracks) {
    std::vector<Player::Track> out;
    QSet<QUuid> seen;
    for (const Player::Track& t : tracks) {
        if (!seen.contains(t.id)) {
            seen.insert(t.id);
            out.push_back(t);
        }
    }
    return out;
}

}  // namespace

std::vector<QUuid> Player::shuffled(std::vector<QUuid> ids) const {
    // Fisher-Yates: every permutation equally likely.
    std::shuffle(ids.begin(), ids.end(), m_random);
    return ids;
}

std::optional<Player::Track> Player::queued(const QUuid& id) const {
    const auto it = std::ranges::find_if(m_queue, [&](const Track& t) { return t.id == id; });
    if (it == m_queue.end())
        return std::nullopt;
    return *it;
}

// MARK: starting a queue

void Player::play(const Track& track, const std::vector<Track>& queue, const QueueSource& source,
                  const QString& name) {
    m_excludedIDs.clear();
    m_guestIDs.clear();
    setManualIDs({});
    std::vector<Track> candidates = queue.empty() ? std::vector<Track>{track} : queue;
    if (!holds(candidates, track.id))
        candidates.insert(candidates.begin(), track);
    setQueue(unique(candidates));
    publish(m_source, source, &Player::sourceChanged);
    publish(m_queueName, name, &Player::queueNameChanged);
    if (m_current && m_current->id == track.id && m_audio) {
        rebuildOrder(m_shuffle);
        resume();
        return;
    }
    setCurrent(track);
    rebuildOrder(m_shuffle);
    load(track, true, 0);
}

void Player::rebuildOrder(bool keepCurrentFirst) {
    std::vector<QUuid> order;
    order.reserve(m_queue.size());
    for (const Track& t : m_queue) {
        if (!m_excludedIDs.contains(t.id))
            order.push_back(t.id);
    }
    if (m_shuffle) {
        order = shuffled(std::move(order));
        if (keepCurrentFirst && m_current) {
            if (const auto it = std::ranges::find(order, m_current->id); it != order.end())
                std::rotate(order.begin(), it, it + 1);
        }
    }
    setOrder(std::move(order));
}

// MARK: navigation

std::optional<qsizetype> Player::currentIndex() const {
    if (!m_current)
        return std::nullopt;
    const auto it = std::ranges::find(m_order, m_current->id);
    if (it == m_order.end())
        return std::nullopt;
    return it - m_order.begin();
}

bool Player::hasNext() const {
    const auto i = currentIndex();
    if (!i)
        return false;
    if (*i + 1 < qsizetype(m_order.size()))
        return true;
    return m_repeatMode == RepeatMode::all && m_order.size() > 1;
}

std::optional<QUuid> Player::nextID() const {
    const auto i = currentIndex();
    if (!i)
        return std::nullopt;
    if (*i + 1 < qsizetype(m_order.size()))
        return m_order[size_t(*i + 1)];
    if (m_repeatMode == RepeatMode::all && m_order.size() >= 2)
        return m_order.front();
    return std::nullopt;
}

void Player::next() {
    const auto i = currentIndex();
    if (!i)
        return;
    if (*i + 1 < qsizetype(m_order.size())) {
        playTrack(m_order[size_t(*i + 1)]);
        return;
    }
    if (m_repeatMode != RepeatMode::all)
        return;
    if (m_shuffle)
        setOrder(shuffled(m_order));
    playTrack(m_order.front());
}

void Player::previous() {
    if (position() > kRestartAfter) {
        seek(0);
        return;
    }
    const auto i = currentIndex();
    // No wrap to the end in any repeat mode: the first track starts again.
    if (!i || *i < 1) {
        seek(0);
        return;
    }
    playTrack(m_order[size_t(*i - 1)]);
}

void Player::playTrack(const QUuid& id) {
    if (const std::optional<Track> track = queued(id))
        load(*track, true, 0);
}

std::vector<Player::Track> Player::upNext() const {
    std::vector<Track> tracks;
    const auto i = currentIndex();
    if (!i)
        return tracks;
    for (size_t k = size_t(*i) + 1; k < m_order.size(); ++k) {
        if (auto track = queued(m_order[k]))
            tracks.push_back(std::move(*track));
    }
    return tracks;
}

std::vector<Player::Track> Player::currentAndUpNext() const {
    if (!m_current)
        return {};
    std::vector<Track> tracks{*m_current};
    std::ranges::move(upNext(), std::back_inserter(tracks));
    return tracks;
}

std::optional<Player::Track> Player::nextTrack() const {
    const std::optional<QUuid> id = nextID();
    if (!id || (m_current && m_current->id == *id))
        return std::nullopt;
    return queued(*id);
}

int Player::upcomingManualCount() const {
    const auto i = currentIndex();
    if (m_manualIDs.isEmpty() || !i)
        return 0;
    return int(std::count_if(m_order.begin() + *i + 1, m_order.end(),
                             [&](const QUuid& id) { return m_manualIDs.contains(id); }));
}

// MARK: queued by hand

void Player::startQueue(const Track& track) {
    play(track, {track}, QueueSource{QueueSource::library, {}}, localizedText(QStringLiteral("Warteschlange")));
}

void Player::addGuest(const Track& track) {
    m_excludedIDs.remove(track.id);
    if (!holds(m_queue, track.id)) {
        std::vector<Track> queue = m_queue;
        queue.push_back(track);
        setQueue(std::move(queue));
        m_guestIDs.insert(track.id);
    }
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
    if (m_services.recordQueuedNext)
        m_services.recordQueuedNext(1);
}

void Player::moveToNext(const QUuid& id) {
    if ((m_current && m_current->id == id) || !currentIndex() || !holds(m_order, id))
        return;
    std::vector<QUuid> order = m_order;
    std::erase(order, id);
    const auto current = std::ranges::find(order, m_current->id);
    const size_t at = std::min(order.size(), size_t(current - order.begin()) + 1);
    order.insert(order.begin() + qsizetype(at), id);
    setOrder(std::move(order));
    QSet<QUuid> manual = m_manualIDs;
    manual.insert(id);
    setManualIDs(std::move(manual));
}

void Player::removeFromUpNext(const QUuid& id) {
    if (!holds(upNext(), id))
        return;
    m_excludedIDs.insert(id);
    std::vector<QUuid> order = m_order;
    std::erase(order, id);
    setOrder(std::move(order));
    QSet<QUuid> manual = m_manualIDs;
    manual.remove(id);
    setManualIDs(std::move(manual));
}

void Player::clearManualQueue() {
    const auto i = currentIndex();
    if (m_manualIDs.isEmpty() || !i)
        return;
    const std::vector<QUuid> upcoming(m_order.begin() + *i + 1, m_order.end());
    QSet<QUuid> upcomingGuests;
    std::vector<QUuid> kept;
    for (const QUuid& id : upcoming) {
        if (m_guestIDs.contains(id))
            upcomingGuests.insert(id);
        else
            kept.push_back(id);
    }
    if (!m_shuffle) {
        const auto place = [this](const QUuid& id) {
            const auto it = std::ranges::find_if(m_queue, [&](const Track& t) { return t.id == id; });
            return it == m_queue.end() ? m_queue.size() : size_t(it - m_queue.begin());
        };
        std::ranges::stable_sort(kept, {}, place);
    }
    std::vector<Track> queue = m_queue;
    std::erase_if(queue, [&](const Track& t) { return upcomingGuests.contains(t.id); });
    setQueue(std::move(queue));
    m_guestIDs -= upcomingGuests;
    setManualIDs({});
    std::vector<QUuid> order(m_order.begin(), m_order.begin() + *i + 1);
    order.insert(order.end(), kept.begin(), kept.end());
    setOrder(std::move(order));
}

// MARK: sessions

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

Player::LiveSession Player::liveSession() {
    LiveSession session{m_queue, m_order, m_manualIDs, m_guestIDs, m_excludedIDs, m_source, m_queueName};
    stop();
    return session;
}

bool Player::takeOver(const LiveHandover& handover, const LiveSession& session) {
    const Track& track = handover.track;
    if (!holds(session.order, track.id))
        return false;
    std::vector<Track> queue = session.queue;
    for (Track& t : queue) {
        if (t.id == track.id)
            t = track;
    }
    setQueue(std::move(queue));
    setOrder(session.order);
    setManualIDs(session.manualIDs);
    m_guestIDs = session.guestIDs;
    m_excludedIDs = session.excludedIDs;
    publish(m_source, session.source, &Player::sourceChanged);
    publish(m_queueName, session.name, &Player::queueNameChanged);
    setCurrent(track);
    load(track, handover.playing, 0);
    seek(handover.position);
    return true;
}

std::optional<Player::SessionState> Player::sessionState() const {
    if (!m_current)
        return std::nullopt;
    return SessionState{m_source, m_queueName, m_queue, m_order,   m_manualIDs,
                        m_guestIDs, m_excludedIDs, *m_current, position()};
}

std::optional<Player::SessionIDs> Player::sessionIDs() const {
    if (!m_current)
        return std::nullopt;
    return SessionIDs{m_source,   m_queueName,   m_queueIDs, m_order, m_manualIDs,
                      m_guestIDs, m_excludedIDs, *m_current, position()};
}

Player::SessionIDs Player::identitiesOf(const SessionState& state) {
    return {state.source,   state.name,        identities(state.queue), state.order, state.manualIDs,
            state.guestIDs, state.excludedIDs, state.current,           state.position};
}

std::shared_ptr<const std::vector<QUuid>> Player::identities(const std::vector<Track>& tracks) {
    auto ids = std::make_shared<std::vector<QUuid>>();
    ids->reserve(tracks.size());
    for (const Track& t : tracks)
        ids->push_back(t.id);
    return ids;
}

void Player::restore(const SessionState& state) {
    stop();
    const QUuid currentID = state.current.id;
    std::vector<Track> tracks = unique(state.queue);
    QSet<QUuid> known;
    for (const Track& t : tracks)
        known.insert(t.id);
    if (!known.contains(currentID)) {
        known.insert(currentID);
        tracks.insert(tracks.begin(), state.current);
    }
    QSet<QUuid> excluded = state.excludedIDs & known;
    excluded.remove(currentID);

    std::vector<QUuid> order;
    QSet<QUuid> taken;
    const auto take = [&](const QUuid& id) {
        if (!known.contains(id) || excluded.contains(id) || taken.contains(id))
            return false;
        taken.insert(id);
        return true;
    };
    for (const QUuid& id : state.order)
        if (take(id))
            order.push_back(id);
    if (take(currentID))
        order.insert(order.begin(), currentID);
    for (const Track& t : tracks)
        if (take(t.id))
            order.push_back(t.id);

    setQueue(std::move(tracks));
    setOrder(std::move(order));
    m_excludedIDs = excluded;
    m_guestIDs = state.guestIDs & known;
    QSet<QUuid> manual = state.manualIDs & taken;
    manual.remove(currentID);
    setManualIDs(std::move(manual));
    publish(m_source, state.source, &Player::sourceChanged);
    publish(m_queueName, state.name, &Player::queueNameChanged);
    setCurrent(state.current);
    load(state.current, false, 0);
    if (state.position > 0)
        seek(state.position);
}

// MARK: following the source

void Player::sourceListChanged(const std::vector<Track>& list, const QueueSource& source) {
    if (source != m_source)
        return;
    std::vector<Track> fresh = unique(list);
    if (m_current && !holds(fresh, m_current->id))
        fresh.insert(fresh.begin(), *m_current);
    // Hand-queued tracks the source no longer lists stay, after the source's tracks.
    for (const Track& t : m_queue) {
        if (m_manualIDs.contains(t.id) && !holds(fresh, t.id))
            fresh.push_back(t);
    }
    QSet<QUuid> manualAhead;
    for (const Track& t : upNext()) {
        if (m_manualIDs.contains(t.id))
            manualAhead.insert(t.id);
    }
    QSet<QUuid> eligible;
    for (const Track& t : fresh)
        if (!m_excludedIDs.contains(t.id))
            eligible.insert(t.id);
    if (fresh != m_queue)
        setQueue(fresh);

    std::vector<QUuid> order;
    if (m_shuffle) {
        for (const QUuid& id : m_order)
            if (eligible.contains(id))
                order.push_back(id);
        const QSet<QUuid> kept(order.begin(), order.end());
        for (const Track& t : fresh) {
            if (!eligible.contains(t.id) || kept.contains(t.id))
                continue;
            // New tracks land at random places after the current one.
            const auto current = m_current ? std::ranges::find(order, m_current->id) : order.end();
            const size_t lower = current == order.end() ? 0 : size_t(current - order.begin()) + 1;
            std::uniform_int_distribution<size_t> place(lower, order.size());
            order.insert(order.begin() + qsizetype(place(m_random)), t.id);
        }
    } else {
        for (const Track& t : fresh)
            if (eligible.contains(t.id) && !manualAhead.contains(t.id))
                order.push_back(t.id);
        std::optional<QUuid> anchor = m_current ? std::optional(m_current->id) : std::nullopt;
        // Each hand-queued upcoming track goes back right after the entry that preceded it.
        for (const QUuid& id : m_order) {
            if (!eligible.contains(id))
                continue;
            if (manualAhead.contains(id)) {
                const auto at = anchor ? std::ranges::find(order, *anchor) : order.end();
                order.insert(at == order.end() ? order.end() : at + 1, id);
            }
            anchor = id;
        }
    }
    if (order != m_order)
        setOrder(std::move(order));
}

void Player::updateTrack(const Track& track) {
    std::vector<Track> queue = m_queue;
    for (Track& t : queue)
        if (t.id == track.id)
            t = track;
    setQueue(std::move(queue));
    if (!m_current || m_current->id != track.id)
        return;
    setCurrent(track);
    if (!track.artworkURL) {
        publish(m_artwork, QImage(), &Player::artworkChanged);
        return;
    }
    if (!m_services.artworkImage)
        return;
    QPointer<Player> self(this);
    m_services.artworkImage(*track.artworkURL, [self, track](const QImage& image) {
        if (self && self->m_current && self->m_current->id == track.id && self->m_current->artworkURL == track.artworkURL)
            self->publish(self->m_artwork, image, &Player::artworkChanged);
    });
}

}  // namespace marovelle
