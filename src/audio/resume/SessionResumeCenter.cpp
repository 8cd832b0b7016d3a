#include "audio/resume/SessionResumeCenter.h"

#include <QSet>

#include <algorithm>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckMotion.h"
#include "audio/engine/AutoDJ.h"
#include "audio/engine/DJEngine.h"
#include "audio/player/Player.h"
#include "audio/resume/SessionKeeper.h"
#include "library/model/Coding.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

// Saved positions are finite and not negative: an infinite one would fail every later write.
double keptPosition(double position) { return coding::isFinite(position) && position > 0 ? position : 0.0; }

}  // namespace

SessionResumeCenter::SessionResumeCenter(SessionSnapshotStore store, Clock& clock, BackgroundWork& work,
                                         std::function<QDateTime()> wallClock, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_clock(clock), m_work(work), m_wallClock(std::move(wallClock)) {}

SessionResumeCenter::~SessionResumeCenter() = default;

void SessionResumeCenter::attach(Services services) {
    if (m_keeper)
        return;
    m_services = std::move(services);
    loadOffer();
    QPointer<SessionResumeCenter> self(this);
    m_keeper = std::make_unique<SessionKeeper>(SessionKeeper::Services{
        m_store, m_clock, m_work, [self] { return self ? self->capture() : std::nullopt; },
        [self] { return self && self->isMoving(); },
        [self] { return self && self->m_services.mode && self->m_services.mode() == SessionSnapshot::Mode::player; }});
    const auto changed = [this] { sessionChanged(); };
    if (Player* player = m_services.player) {
        for (auto signal : {&Player::currentChanged, &Player::isPlayingChanged, &Player::sourceChanged, &Player::queueChanged,
                            &Player::orderChanged, &Player::manualIDsChanged})
            connect(player, signal, this, changed);
    }
    if (DJEngine* engine = m_services.engine) {
        for (DJDeck* deck : {engine->deckA(), engine->deckB()}) {
            connect(deck, &DJDeck::changed, this, changed);
            connect(deck, &DJDeck::isPlayingChanged, this, changed);
        }
        connect(engine, &DJEngine::isRunningChanged, this, changed);
        connect(engine->autoDJ(), &AutoDJ::changed, this, changed);
    }
    sessionChanged();
}

void SessionResumeCenter::loadOffer() {
    const auto reading = m_store.read();
    switch (reading.kind) {
    case SessionSnapshotStore::Reading::snapshot:
        m_pending = reading.value;
        rebuildOffer();
        return;
    case SessionSnapshotStore::Reading::damaged:
        m_store.forget();
        [[fallthrough]];
    case SessionSnapshotStore::Reading::none:
    case SessionSnapshotStore::Reading::newer:
        m_pending.reset();
        setOffer(std::nullopt);
        return;
    }
}

void SessionResumeCenter::setOffer(std::optional<SessionResumePlan> offer) {
    if (m_offer == offer)
        return;
    m_offer = std::move(offer);
    emit offerChanged();
}

void SessionResumeCenter::rebuildOffer() {
    if (m_pending)
        setOffer(SessionResumePlan::make(*m_pending, m_services.lookup ? m_services.lookup() : SessionTrackLookup()));
}

bool SessionResumeCenter::hasMovedOn() const {
    if (m_services.player && m_services.player->current())
        return true;
    const DJEngine* engine = m_services.engine;
    return engine && (engine->deckA()->track() || engine->deckB()->track());
}

bool SessionResumeCenter::isMoving() const {
    if (m_services.player && m_services.player->isPlaying())
        return true;
    const DJEngine* engine = m_services.engine;
    return engine && (engine->deckA()->isPlaying() || engine->deckB()->isPlaying());
}

void SessionResumeCenter::sessionChanged() {
    if (m_keeper)
        m_keeper->noteChange();
    if (!m_offer)
        return;
    if (!m_resuming && hasMovedOn()) {
        m_pending.reset();
        setOffer(std::nullopt);
    }
}

std::optional<SessionSnapshot> SessionResumeCenter::capture() const {
    Player* player = m_services.player;
    DJEngine* engine = m_services.engine;
    if (!player || !engine)
        return std::nullopt;
    SessionSnapshot s;
    s.saved = m_wallClock();
    s.mode = m_services.mode ? m_services.mode() : SessionSnapshot::Mode::player;
    if (s.mode == SessionSnapshot::Mode::player) {
        const auto state = player->sessionIDs();
        if (!state)
            return std::nullopt;
        s.player = SessionSnapshot::PlayerPart::from(*state);
        s.player->position = keptPosition(s.player->position);
        return s;
    }
    for (DJDeck* deck : {engine->deckA(), engine->deckB()}) {
        if (const auto& track = deck->track())
            s.decks.push_back({deck == engine->deckA() ? QStringLiteral("A") : QStringLiteral("B"), track->id,
                               {track->title, track->subtitle}, keptPosition(deck->motion()->position())});
    }
    // DJ mode keeps its decks only, even while the Auto-DJ runs.
    if (const AutoDJ* autoDJ = engine->autoDJ(); s.mode == SessionSnapshot::Mode::party && autoDJ->isActive()) {
        SessionSnapshot::AutoDJPart part{autoDJ->sourceName(), {}, autoDJ->activeSide() == Side::b ? QStringLiteral("B") : QStringLiteral("A")};
        for (const auto& t : autoDJ->upNext())
            part.upNext.push_back(t.id);
        s.autoDJ = std::move(part);
    }
    if (s.decks.empty() && !(s.autoDJ && !s.autoDJ->upNext.empty()))
        return std::nullopt;
    return s;
}

void SessionResumeCenter::resume(std::function<void(Result)> done) {
    if (!m_pending || !m_services.player || !m_services.engine || m_resuming)
        return done(Result::notStarted);
    const SessionTrackLookup lookup = m_services.lookup ? m_services.lookup() : SessionTrackLookup();
    const SessionSnapshot snapshot = *m_pending;
    const SessionResumePlan plan = SessionResumePlan::make(snapshot, lookup);
    if (!plan.canResume) {
        setOffer(plan);
        return done(Result::nothingPlayable);
    }
    m_resuming = true;
    emit resumingChanged();
    m_pending.reset();
    setOffer(std::nullopt);
    const auto finish = [this, done](Result result) {
        m_resuming = false;
        emit resumingChanged();
        done(result);
    };
    if (snapshot.mode == SessionSnapshot::Mode::player) {
        const bool ok = snapshot.player && restorePlayer(*snapshot.player, lookup);
        return finish(ok ? Result::playerReady : Result::nothingPlayable);
    }
    if (m_services.player->current())
        m_services.player->stop();
    if (m_services.showMode)
        m_services.showMode(snapshot.mode);
    waitForEngine(0, snapshot, lookup, finish);
}

void SessionResumeCenter::waitForEngine(int polls, SessionSnapshot snapshot, SessionTrackLookup lookup,
                                        std::function<void(Result)> done) {
    DJEngine* engine = m_services.engine;
    const bool running = engine && engine->isRunning();
    if (!running && polls < 80) {
        QPointer<SessionResumeCenter> self(this);
        m_clock.after(50, [self, polls, snapshot = std::move(snapshot), lookup = std::move(lookup), done = std::move(done)] {
            if (self)
                self->waitForEngine(polls + 1, snapshot, lookup, done);
        });
        return;
    }
    if (running && snapshot.mode == SessionSnapshot::Mode::party)
        return done(restoreParty(snapshot, lookup) ? Result::partyReady : Result::nothingPlayable);
    if (running)
        return done(restoreDecks(snapshot.decks, lookup) > 0 ? Result::decksReady : Result::nothingPlayable);
    done(restorePlayerFromDecks(snapshot, lookup) ? Result::playerReady : Result::nothingPlayable);
}

bool SessionResumeCenter::restorePlayer(const SessionSnapshot::PlayerPart& part, const SessionTrackLookup& lookup) {
    const auto start = SessionResumePlan::startPoint(part, lookup);
    if (!start)
        return false;
    Player::SessionState state;
    state.source = part.source.queueSource();
    state.name = part.name;
    for (const QUuid& id : part.queue) {
        if (const auto found = lookup.find(id); found.kind == SessionTrackLookup::Found::playable)
            state.queue.push_back(*found.track);
    }
    state.order = part.order;
    state.manualIDs = QSet<QUuid>(part.manual.begin(), part.manual.end());
    state.guestIDs = QSet<QUuid>(part.guests.begin(), part.guests.end());
    state.excludedIDs = QSet<QUuid>(part.excluded.begin(), part.excluded.end());
    state.current = start->track;
    state.position = start->position;
    m_services.player->restore(state);
    return true;
}

bool SessionResumeCenter::restoreParty(const SessionSnapshot& snapshot, const SessionTrackLookup& lookup) {
    std::vector<Player::Track> coming;
    if (snapshot.autoDJ) {
        for (const QUuid& id : snapshot.autoDJ->upNext)
            if (const auto found = lookup.find(id); found.kind == SessionTrackLookup::Found::playable)
                coming.push_back(*found.track);
    }
    std::optional<Player::Track> start;
    double position = 0;
    DJDeck* deck = m_services.engine->deckA();
    if (const auto* active = snapshot.activeDeck(); active && lookup.isPlayable(active->track)) {
        start = lookup.find(active->track).track;
        position = active->position;
        if (active->side == u"B")
            deck = m_services.engine->deckB();
    } else if (!coming.empty()) {
        // The first playable coming track takes the empty deck.
        start = coming.front();
        coming.erase(coming.begin());
    }
    if (!start)
        return false;
    std::erase_if(coming, [&](const Player::Track& t) { return t.id == start->id; });
    deck->load(*start);
    if (position > 0)
        deck->seek(position);
    m_services.engine->autoDJ()->start(coming, snapshot.autoDJ ? snapshot.autoDJ->name : localizedText(MV_TEXT("Alle Titel")),
                                       true);
    return true;
}

int SessionResumeCenter::restoreDecks(const std::vector<SessionSnapshot::DeckPart>& decks, const SessionTrackLookup& lookup) {
    int loaded = 0;
    for (const auto& part : decks) {
        DJDeck* deck = part.side == u"A" ? m_services.engine->deckA() : part.side == u"B" ? m_services.engine->deckB() : nullptr;
        if (!deck)
            continue;
        const auto found = lookup.find(part.track);
        if (found.kind != SessionTrackLookup::Found::playable)
            continue;
        deck->load(*found.track);
        if (part.position > 0)
            deck->seek(part.position);
        ++loaded;
    }
    return loaded;
}

bool SessionResumeCenter::restorePlayerFromDecks(const SessionSnapshot& snapshot, const SessionTrackLookup& lookup) {
    std::vector<const SessionSnapshot::DeckPart*> candidates;
    if (const auto* active = snapshot.activeDeck())
        candidates.push_back(active);
    for (const auto& d : snapshot.decks)
        candidates.push_back(&d);
    const auto it = std::find_if(candidates.begin(), candidates.end(), [&](const auto* d) { return lookup.isPlayable(d->track); });
    std::optional<Player::Track> start;
    double position = 0;
    if (it != candidates.end()) {
        start = lookup.find((*it)->track).track;
        position = (*it)->position;
    } else if (snapshot.autoDJ) {
        // No deck track is left: the party goes on with its first playable coming track,
        // as it would on the decks.
        const auto& upNext = snapshot.autoDJ->upNext;
        const auto first = std::find_if(upNext.begin(), upNext.end(), [&](const QUuid& id) { return lookup.isPlayable(id); });
        if (first != upNext.end())
            start = lookup.find(*first).track;
    }
    if (!start)
        return false;
    Player::SessionState state;
    state.source = {Player::QueueSource::selection, {}};
    state.name = snapshot.autoDJ ? snapshot.autoDJ->name : localizedText(MV_TEXT("DJ-Modus"));
    state.queue.push_back(*start);
    if (snapshot.autoDJ) {
        for (const QUuid& id : snapshot.autoDJ->upNext)
            if (id != start->id && lookup.isPlayable(id))
                state.queue.push_back(*lookup.find(id).track);
    }
    for (const auto& t : state.queue)
        state.order.push_back(t.id);
    state.current = *start;
    state.position = position;
    m_services.player->restore(state);
    return true;
}

void SessionResumeCenter::dismiss() {
    m_pending.reset();
    setOffer(std::nullopt);
    if (m_keeper && m_keeper->sessionWrites() > 0)
        return;
    if (m_keeper)
        m_keeper->drain();
    m_store.forget();
}

void SessionResumeCenter::finishAtQuit() {
    if (!m_keeper)
        return;
    if (m_keeper->flush(true))
        return;
    if (m_pending && !m_pending->endedCleanly) {
        SessionSnapshot again = *m_pending;
        again.endedCleanly = true;
        (void)m_store.writeAtomically(compactJson(again.toJson()), m_store.sessionFile());
    }
}

}  // namespace marovelle
