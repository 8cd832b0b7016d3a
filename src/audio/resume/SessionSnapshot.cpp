#include "audio/resume/SessionSnapshot.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "audio/sets/InternetDate.h"
#include "audio/sets/TrackLine.h"
#include "library/model/Coding.h"

namespace marovelle {

namespace {

using coding::Reader;
using coding::Writer;

QLatin1StringView key(const char* name) { return QLatin1StringView(name); }

const QStringList& sourceKinds() {
    static const QStringList kinds{QStringLiteral("playlist"), QStringLiteral("smartPlaylist"), QStringLiteral("library"),
                                   QStringLiteral("community"), QStringLiteral("selection"), QStringLiteral("sets")};
    return kinds;
}

std::vector<QUuid> sortedIDs(const QSet<QUuid>& ids) {
    std::vector<QUuid> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end(), [](const QUuid& a, const QUuid& b) { return coding::uuidText(a) < coding::uuidText(b); });
    return out;
}

QString modeText(SessionSnapshot::Mode mode) {
    switch (mode) {
    case SessionSnapshot::Mode::player:
        return QStringLiteral("player");
    case SessionSnapshot::Mode::party:
        return QStringLiteral("party");
    case SessionSnapshot::Mode::dj:
        return QStringLiteral("dj");
    }
    return {};
}

}  // namespace

SessionSnapshot::Source SessionSnapshot::Source::from(const Player::QueueSource& source) {
    Source out{sourceKinds().value(int(source.kind)), std::nullopt};
    if (source.kind == Player::QueueSource::playlist || source.kind == Player::QueueSource::smartPlaylist)
        out.id = source.id;
    return out;
}

Player::QueueSource SessionSnapshot::Source::queueSource() const {
    const qsizetype at = sourceKinds().indexOf(kind);
    if (at < 0)
        return {Player::QueueSource::selection, {}};
    const auto k = Player::QueueSource::Kind(at);
    if (k == Player::QueueSource::playlist || k == Player::QueueSource::smartPlaylist)
        return id ? Player::QueueSource{k, *id} : Player::QueueSource{Player::QueueSource::selection, {}};
    return {k, {}};
}

SessionSnapshot::Source SessionSnapshot::Source::fromJson(const QJsonValue& v) {
    const Reader r(v);
    return {r.required<QString>(key("kind")), r.optional<QUuid>(key("id"))};
}

QJsonValue SessionSnapshot::Source::toJson() const {
    Writer w;
    w.put(key("kind"), kind).putIfPresent(key("id"), id);
    return w;
}

QString SessionSnapshot::Label::line() const { return trackLine(artist, title); }

SessionSnapshot::Label SessionSnapshot::Label::fromJson(const QJsonValue& v) {
    const Reader r(v);
    return {r.required<QString>(key("title")), r.optional<QString>(key("artist"))};
}

QJsonValue SessionSnapshot::Label::toJson() const {
    Writer w;
    w.put(key("title"), title).putIfPresent(key("artist"), artist);
    return w;
}

SessionSnapshot::PlayerPart SessionSnapshot::PlayerPart::from(const Player::SessionState& state) {
    return from(Player::identitiesOf(state));
}

SessionSnapshot::PlayerPart SessionSnapshot::PlayerPart::from(const Player::SessionIDs& state) {
    PlayerPart p;
    p.source = Source::from(state.source);
    p.name = state.name;
    p.queue = *state.queue;
    p.order = state.order;
    p.manual = sortedIDs(state.manualIDs);
    p.guests = sortedIDs(state.guestIDs);
    p.excluded = sortedIDs(state.excludedIDs);
    p.current = state.current.id;
    p.label = {state.current.title, state.current.subtitle};
    p.position = state.position >= 0 ? state.position : 0;  // NaN fails the test too
    return p;
}

SessionSnapshot::PlayerPart SessionSnapshot::PlayerPart::fromJson(const QJsonValue& v) {
    const Reader r(v);
    PlayerPart p;
    p.source = r.required<Source>(key("source"));
    p.name = r.required<QString>(key("name"));
    p.queue = r.required<std::vector<QUuid>>(key("queue"));
    p.order = r.required<std::vector<QUuid>>(key("order"));
    p.manual = r.required<std::vector<QUuid>>(key("manual"));
    p.guests = r.required<std::vector<QUuid>>(key("guests"));
    p.excluded = r.required<std::vector<QUuid>>(key("excluded"));
    p.current = r.required<QUuid>(key("current"));
    p.label = r.required<Label>(key("label"));
    p.position = r.required<double>(key("position"));
    return p;
}

QJsonValue SessionSnapshot::PlayerPart::toJson() const {
    Writer w;
    w.put(key("source"), source).put(key("name"), name).put(key("queue"), queue).put(key("order"), order);
    w.put(key("manual"), manual).put(key("guests"), guests).put(key("excluded"), excluded);
    w.put(key("current"), current).put(key("label"), label).put(key("position"), position);
    return w;
}

SessionSnapshot::DeckPart SessionSnapshot::DeckPart::fromJson(const QJsonValue& v) {
    const Reader r(v);
    return {r.required<QString>(key("side")), r.required<QUuid>(key("track")), r.required<Label>(key("label")),
            r.required<double>(key("position"))};
}

QJsonValue SessionSnapshot::DeckPart::toJson() const {
    Writer w;
    w.put(key("side"), side).put(key("track"), track).put(key("label"), label).put(key("position"), position);
    return w;
}

SessionSnapshot::AutoDJPart SessionSnapshot::AutoDJPart::fromJson(const QJsonValue& v) {
    const Reader r(v);
    return {r.required<QString>(key("name")), r.required<std::vector<QUuid>>(key("upNext")),
            r.required<QString>(key("activeSide"))};
}

QJsonValue SessionSnapshot::AutoDJPart::toJson() const {
    Writer w;
    w.put(key("name"), name).put(key("upNext"), upNext).put(key("activeSide"), activeSide);
    return w;
}

std::vector<SessionPositions::Entry> SessionSnapshot::positionEntries() const {
    std::vector<SessionPositions::Entry> out;
    if (player)
        out.push_back({QStringLiteral("player"), player->current, player->position});
    for (const DeckPart& d : decks)
        out.push_back({d.side, d.track, d.position});
    return out;
}

SessionSnapshot SessionSnapshot::applyingPositions(const SessionPositions& positions) const {
    if (!(positions.saved > saved) || positions.entries.empty())
        return *this;
    SessionSnapshot out = *this;
    bool applied = false;
    for (const auto& e : positions.entries) {
        if (e.slot == u"player" && out.player && out.player->current == e.track) {
            out.player->position = e.position;
            applied = true;
            continue;
        }
        const auto deck = std::find_if(out.decks.begin(), out.decks.end(),
                                       [&](const DeckPart& d) { return d.side == e.slot && d.track == e.track; });
        if (deck != out.decks.end()) {
            deck->position = e.position;
            applied = true;
        }
    }
    if (applied)
        out.saved = positions.saved;
    return out;
}

const SessionSnapshot::DeckPart* SessionSnapshot::activeDeck() const {
    if (decks.empty())
        return nullptr;
    if (autoDJ) {
        for (const DeckPart& d : decks)
            if (d.side == autoDJ->activeSide)
                return &d;
    }
    return &decks.front();
}

bool SessionSnapshot::structurallyEquals(const SessionSnapshot& other) const {
    // Field by field without copies: the player part can hold a whole library's queue.
    if (format != other.format || reader != other.reader || mode != other.mode || autoDJ != other.autoDJ ||
        player.has_value() != other.player.has_value() || decks.size() != other.decks.size())
        return false;
    if (player) {
        const PlayerPart& a = *player;
        const PlayerPart& b = *other.player;
        if (a.current != b.current || !(a.label == b.label) || !(a.source == b.source) || a.name != b.name ||
            a.queue != b.queue || a.order != b.order || a.manual != b.manual || a.guests != b.guests || a.excluded != b.excluded)
            return false;
    }
    for (size_t i = 0; i < decks.size(); ++i) {
        if (decks[i].side != other.decks[i].side || decks[i].track != other.decks[i].track || !(decks[i].label == other.decks[i].label))
            return false;
    }
    return true;
}

SessionSnapshot SessionSnapshot::fromJson(const QJsonValue& v) {
    const Reader r(v);
    SessionSnapshot s;
    s.format = r.value<qint64>(key("format"), 1);
    s.reader = r.value<qint64>(key("reader"), 1);
    s.saved = r.requiredWith(key("saved"), InternetDate::decode);
    s.endedCleanly = r.value<bool>(key("endedCleanly"), false);
    s.player = r.optional<PlayerPart>(key("player"));
    s.decks = r.value<std::vector<DeckPart>>(key("decks"), {});
    s.autoDJ = r.optional<AutoDJPart>(key("autoDJ"));
    const auto mode = r.optional<QString>(key("mode"));
    if (mode == u"player")
        s.mode = Mode::player;
    else if (mode == u"party")
        s.mode = Mode::party;
    else if (mode == u"dj")
        s.mode = Mode::dj;
    else
        s.mode = s.player ? Mode::player : Mode::dj;
    return s;
}

QJsonValue SessionSnapshot::toJson() const {
    Writer w;
    w.put(key("format"), format).put(key("reader"), reader).putRaw(key("saved"), InternetDate::encode(saved));
    w.put(key("endedCleanly"), endedCleanly).put(key("mode"), modeText(mode)).putIfPresent(key("player"), player);
    w.put(key("decks"), decks).putIfPresent(key("autoDJ"), autoDJ);
    return w;
}

}  // namespace marovelle
