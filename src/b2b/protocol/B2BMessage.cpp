#include "b2b/protocol/B2BMessage.h"

#include <array>

#include "text/TextLookup.h"
#include "b2b/protocol/B2BCoding.h"

namespace marovelle {

namespace {

using Kind = B2BMessage::Kind;
using coding::Reader;
using coding::Writer;

constexpr std::array<const char*, B2BMessage::kindCount> kCaseNames = {
    "hello",          "waiting",           "welcome",          "denied",
    "ping",           "pong",              "snapshot",         "command",
    "pointer",        "monitorPermission", "monitorInterrupted", "monitorRequest",
    "monitorOffer",   "monitorPreview",    "monitorPreviewResult", "monitorPreviewState",
    "result",         "libraryRequest",    "librarySources",   "libraryPage",
    "assetRequest",   "asset",             "waveformRequest",  "waveformChunk",
    "goodbye",
};

const QStringList& caseNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const char* name : kCaseNames)
            list.append(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

QLatin1StringView key(const char* k) { return QLatin1StringView(k); }

// --- writing ---------------------------------------------------------------------------

using b2bcoding::number;

QJsonObject payload(const B2BMessage::Hello& m) {
    Writer w;
    w.put(key("version"), m.version)
        .put(key("session"), m.session)
        .put(key("peer"), m.peer)
        .put(key("name"), m.name)
        .put(key("bulk"), m.bulk)
        .putIfPresent(key("resume"), m.resume);
    return w.object();
}
QJsonObject payload(const B2BMessage::Waiting&) { return {}; }
QJsonObject payload(const B2BMessage::Welcome& m) {
    return Writer().put(key("epoch"), m.epoch).put(key("resume"), m.resume).put(key("name"), m.name).object();
}
QJsonObject payload(const B2BMessage::Denied& m) { return Writer().put(key("_0"), m.reason).object(); }
// The cases with unsigned numbers take their place in the document (see B2BExactNumbers).
QJsonObject payload(const B2BMessage::Ping& m, const B2BExactNumbers& at) {
    Writer w;
    return at.putUInt64(w, key("_0"), m.number).putRaw(key("_1"), number(m.time)).object();
}
QJsonObject payload(const B2BMessage::Pong& m, const B2BExactNumbers& at) {
    Writer w;
    return at.putUInt64(w, key("_0"), m.number).putRaw(key("_1"), number(m.time)).object();
}
template <class Record>
    requires std::same_as<Record, B2BSnapshot> || std::same_as<Record, B2BCommand> ||
             std::same_as<Record, B2BPointerMessage>
QJsonObject payload(const Record& m, const B2BExactNumbers& at) {
    return Writer().putRaw(key("_0"), m.toJson(at.member(key("_0")))).object();
}
QJsonObject payload(const B2BMessage::MonitorPermission& m) { return Writer().put(key("_0"), m.allowed).object(); }
QJsonObject payload(const B2BMessage::MonitorInterrupted&) { return {}; }
QJsonObject payload(const B2BMessage::MonitorRequest& m) { return Writer().put(key("_0"), m.start).object(); }
QJsonObject payload(const B2BMessage::MonitorOffer& m) {
    return Writer()
        .put(key("_0"), m.epoch)
        .put(key("_1"), m.monitor)
        .putRaw(key("_2"), b2bcoding::encodeData(m.key))
        .putRaw(key("_3"), int(m.port))
        .object();
}
QJsonObject payload(const B2BMessage::MonitorPreview& m) {
    Writer w;
    w.putIfPresent(key("_0"), m.track).putRaw(key("_1"), number(m.position));
    return w.object();
}
QJsonObject payload(const B2BMessage::MonitorPreviewResult& m) {
    Writer w;
    w.putIfPresent(key("_0"), m.track).putIfPresent(key("_1"), m.error);
    return w.object();
}
QJsonObject payload(const B2BMessage::MonitorPreviewState& m) {
    return Writer()
        .put(key("_0"), m.track)
        .putRaw(key("_1"), number(m.position))
        .putRaw(key("_2"), number(m.duration))
        .put(key("_3"), m.playing)
        .object();
}
QJsonObject payload(const B2BMessage::Result& m, const B2BExactNumbers& at) {
    Writer w;
    at.putUInt64(w, key("_0"), m.sequence).putIfPresent(key("_1"), m.text);
    return w.object();
}
QJsonObject payload(const B2BMessage::LibraryRequest& m) {
    Writer w;
    w.put(key("_0"), m.request)
        .put(key("_1"), m.search)
        .put(key("_2"), m.offset)
        .put(key("_3"), m.sort)
        .put(key("_4"), m.ascending)
        .putIfPresent(key("_5"), m.playlist);
    return w.object();
}
QJsonObject payload(const B2BMessage::LibrarySources& m) { return Writer().put(key("_0"), m.playlists).object(); }
QJsonObject payload(const B2BMessage::LibraryPage& m) {
    return Writer()
        .put(key("_0"), m.request)
        .put(key("_1"), m.tracks)
        .put(key("_2"), m.total)
        .put(key("_3"), m.offset)
        .object();
}
QJsonObject payload(const B2BMessage::AssetRequest& m) {
    return Writer().put(key("_0"), m.side).put(key("_1"), m.generation).object();
}
QJsonObject payload(const B2BAsset& m) { return Writer().putRaw(key("_0"), m.toJson()).object(); }
QJsonObject payload(const B2BMessage::WaveformRequest& m) {
    return Writer()
        .put(key("_0"), m.side)
        .put(key("_1"), m.generation)
        .put(key("_2"), m.waveformID)
        .put(key("_3"), m.offset)
        .object();
}
QJsonObject payload(const B2BWaveformChunk& m) { return Writer().putRaw(key("_0"), m.toJson()).object(); }
QJsonObject payload(const B2BMessage::Goodbye&) { return {}; }

// --- reading ---------------------------------------------------------------------------

B2BMessage::Value readValue(Kind kind, const QJsonObject& object, const B2BExactNumbers& at) {
    using namespace b2bcoding;
    const Reader r(object);
    const auto record = [&]<class T>(std::type_identity<T>) {
        return required(r, key("_0"), [&](const QJsonValue& v) { return T::fromJson(v, at.member(key("_0"))); });
    };
    switch (kind) {
    case Kind::hello:
        return B2BMessage::Hello{r.required<qint64>(key("version")), r.required<QUuid>(key("session")),
                                 r.required<QUuid>(key("peer")),     r.required<QString>(key("name")),
                                 r.required<bool>(key("bulk")),      r.optional<QUuid>(key("resume"))};
    case Kind::waiting: return B2BMessage::Waiting{};
    case Kind::welcome:
        return B2BMessage::Welcome{r.required<QUuid>(key("epoch")), r.required<QUuid>(key("resume")),
                                   r.required<QString>(key("name"))};
    case Kind::denied: return B2BMessage::Denied{r.required<QString>(key("_0"))};
    case Kind::ping:
        return B2BMessage::Ping{at.requiredUInt64(r, key("_0")), r.required<double>(key("_1"))};
    case Kind::pong:
        return B2BMessage::Pong{at.requiredUInt64(r, key("_0")), r.required<double>(key("_1"))};
    case Kind::snapshot: return record(std::type_identity<B2BSnapshot>());
    case Kind::command: return record(std::type_identity<B2BCommand>());
    case Kind::pointer: return record(std::type_identity<B2BPointerMessage>());
    case Kind::monitorPermission: return B2BMessage::MonitorPermission{r.required<bool>(key("_0"))};
    case Kind::monitorInterrupted: return B2BMessage::MonitorInterrupted{};
    case Kind::monitorRequest: return B2BMessage::MonitorRequest{r.required<bool>(key("_0"))};
    case Kind::monitorOffer:
        return B2BMessage::MonitorOffer{r.required<QUuid>(key("_0")), r.required<QUuid>(key("_1")),
                                        required(r, key("_2"), decodeData), required(r, key("_3"), decodeUInt16)};
    case Kind::monitorPreview:
        return B2BMessage::MonitorPreview{r.optional<QUuid>(key("_0")), r.required<double>(key("_1"))};
    case Kind::monitorPreviewResult:
        return B2BMessage::MonitorPreviewResult{r.optional<QUuid>(key("_0")), r.optional<QString>(key("_1"))};
    case Kind::monitorPreviewState:
        return B2BMessage::MonitorPreviewState{r.required<QUuid>(key("_0")), r.required<double>(key("_1")),
                                               r.required<double>(key("_2")), r.required<bool>(key("_3"))};
    case Kind::result:
        return B2BMessage::Result{at.requiredUInt64(r, key("_0")), r.optional<QString>(key("_1"))};
    case Kind::libraryRequest:
        return B2BMessage::LibraryRequest{r.required<QUuid>(key("_0")),   r.required<QString>(key("_1")),
                                          r.required<qint64>(key("_2")),  r.required<QString>(key("_3")),
                                          r.required<bool>(key("_4")),    r.optional<QUuid>(key("_5"))};
    case Kind::librarySources:
        return B2BMessage::LibrarySources{r.required<std::vector<B2BPlaylist>>(key("_0"))};
    case Kind::libraryPage:
        return B2BMessage::LibraryPage{r.required<QUuid>(key("_0")), r.required<std::vector<B2BTrack>>(key("_1")),
                                       r.required<qint64>(key("_2")), r.required<qint64>(key("_3"))};
    case Kind::assetRequest:
        return B2BMessage::AssetRequest{r.required<QString>(key("_0")), r.required<QUuid>(key("_1"))};
    case Kind::asset: return r.required<B2BAsset>(key("_0"));
    case Kind::waveformRequest:
        return B2BMessage::WaveformRequest{r.required<QString>(key("_0")), r.required<QUuid>(key("_1")),
                                           r.required<QUuid>(key("_2")), r.required<qint64>(key("_3"))};
    case Kind::waveformChunk: return r.required<B2BWaveformChunk>(key("_0"));
    case Kind::goodbye: return B2BMessage::Goodbye{};
    }
    coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Unknown case."));
}

}  // namespace

QString B2BMessage::caseName(Kind kind) {
    return caseNames().at(int(kind));
}

QJsonObject B2BMessage::toJson(const B2BExactNumbers& at) const {
    const QString name = caseName(kind());
    const B2BExactNumbers inCase = at.member(QLatin1StringView(name.toLatin1()));
    return coding::writeCase(name, std::visit(
                                       [&](const auto& m) {
                                           if constexpr (requires { payload(m, inCase); })
                                               return payload(m, inCase);
                                           else
                                               return payload(m);
                                       },
                                       value));
}

std::optional<QByteArray> B2BMessage::encode() const {
    const B2BExactNumbers exact = B2BExactNumbers::writing();
    const QJsonObject json = toJson(exact);
    if (b2bcoding::containsNonFinite(json))
        return std::nullopt;
    return exact.finish(compactJson(json));
}

std::expected<B2BMessage, CodingError> B2BMessage::fromJson(const QJsonValue& json, const B2BExactNumbers& at) {
    try {
        // Only the 25 case names count; members with other names are ignored.
        const coding::CaseValue c = coding::readCase(json, caseNames());
        const Kind kind = Kind(caseNames().indexOf(c.name));
        const B2BExactNumbers inCase = at.member(QLatin1StringView(c.name.toLatin1()));
        return B2BMessage(coding::nested(c.name, [&] { return readValue(kind, c.payload, inCase); }));
    } catch (const CodingError& e) {
        return std::unexpected(e);
    }
}

std::expected<B2BMessage, CodingError> B2BMessage::decode(const QByteArray& document) {
    auto json = parseJson(document);
    if (!json)
        return std::unexpected(json.error());
    return fromJson(*json, B2BExactNumbers::reading(document));
}

bool B2BMessage::isAccepted(Role receiver, Link link) const {
    const Kind k = kind();
    if (k == Kind::hello)
        return receiver == Role::host;
    if (link == Link::unassigned)
        return false;
    const bool control = link == Link::control;
    if (k == Kind::goodbye || k == Kind::pointer)
        return control;
    if (receiver == Role::host) {
        switch (k) {
        case Kind::ping:
        case Kind::command:
        case Kind::monitorRequest:
        case Kind::monitorPreview:
            return control;
        case Kind::libraryRequest:
        case Kind::assetRequest:
        case Kind::waveformRequest:
            return !control;
        default:
            return false;
        }
    }
    switch (k) {
    case Kind::waiting:
    case Kind::welcome:
    case Kind::denied:
    case Kind::pong:
    case Kind::snapshot:
    case Kind::monitorPermission:
    case Kind::monitorInterrupted:
    case Kind::monitorOffer:
    case Kind::monitorPreviewResult:
    case Kind::monitorPreviewState:
    case Kind::result:
        return control;
    case Kind::librarySources:
    case Kind::libraryPage:
    case Kind::asset:
    case Kind::waveformChunk:
        return !control;
    default:
        return false;
    }
}

std::optional<QString> B2BMessage::sendKey() const {
    switch (kind()) {
    case Kind::ping: return QStringLiteral("ping");
    case Kind::pong: return QStringLiteral("pong");
    case Kind::snapshot: return QStringLiteral("snapshot");
    case Kind::command: {
        const B2BAction& action = std::get<B2BCommand>(value).action;
        if (!action.isContinuous() || action.operation == B2BAction::Operation::jog)
            return std::nullopt;
        return action.parameterKey() + u'.' + action.operation.name();
    }
    case Kind::pointer: return QStringLiteral("pointer");
    case Kind::monitorPreview: return QStringLiteral("preview");
    case Kind::monitorPreviewState: return QStringLiteral("monitor.preview");
    case Kind::result: return QStringLiteral("result");
    case Kind::libraryRequest:
    case Kind::libraryPage: return QStringLiteral("library");
    case Kind::librarySources: return QStringLiteral("library.sources");
    case Kind::assetRequest: return QStringLiteral("asset.") + std::get<AssetRequest>(value).side;
    case Kind::asset: return QStringLiteral("asset.") + std::get<B2BAsset>(value).side;
    case Kind::waveformRequest: return QStringLiteral("waveform.") + std::get<WaveformRequest>(value).side;
    case Kind::waveformChunk: return QStringLiteral("waveform.") + std::get<B2BWaveformChunk>(value).side;
    default: return std::nullopt;
    }
}

std::expected<B2BMessage, B2BMessage::ReadFailure> B2BMessage::read(const QByteArray& payload, Role receiver,
                                                                    Link link) {
    auto message = decode(payload);
    if (!message)
        return std::unexpected(ReadFailure::undecodable);
    if (!message->isAccepted(receiver, link))
        return std::unexpected(ReadFailure::misrouted);
    return std::move(*message);
}

QString B2BMessage::noticeText(Notice notice) {
    switch (notice) {
    case Notice::versionMismatch: return localizedText(MV_TEXT("Die B2B-Versionen passen nicht zusammen."));
    case Notice::sessionTaken: return localizedText(MV_TEXT("In diesem Set spielt schon jemand mit."));
    case Notice::declined: return localizedText(MV_TEXT("Die Einladung wurde am Host abgelehnt."));
    case Notice::commandRefused:
        return localizedText(MV_TEXT("Der Host hat Vorrang oder der Befehl ist nicht mehr aktuell."));
    case Notice::commandFailed: return localizedText(MV_TEXT("Diese Aktion ist im aktuellen Deck-Zustand nicht möglich."));
    case Notice::trackUnavailable: return localizedText(MV_TEXT("Dieser Track ist am Host nicht mehr verfügbar."));
    case Notice::previewFailed: return localizedText(MV_TEXT("Der Host konnte diesen Track nicht zum Vorhören öffnen."));
    case Notice::hostEnded: return localizedText(MV_TEXT("Der Host hat das Set beendet."));
    }
    return {};
}

}  // namespace marovelle
