#include "library/playlists/TrackDrag.h"

#include <QSet>

#include <algorithm>

#include "library/model/Coding.h"

namespace marovelle {

namespace {

void appendOnce(const std::vector<QUuid>& ids, QSet<QUuid>& seen, std::vector<QUuid>& out) {
    for (const QUuid& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.push_back(id);
        }
    }
}

}  // namespace

TrackDrag TrackDrag::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .id = r.required<QUuid>(QLatin1StringView("id")),
        .selection = r.optional<std::vector<QUuid>>(QLatin1StringView("selection")),
    };
}

QJsonValue TrackDrag::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id).putIfPresent(QLatin1StringView("selection"), selection);
    return w;
}

QByteArray TrackDrag::encoded() const {
    return compactJson(toJson());
}

std::optional<TrackDrag> TrackDrag::decoded(const QByteArray& data) {
    const auto v = decodeDocument<TrackDrag>(data);
    return v ? std::optional(*v) : std::nullopt;
}

std::vector<QUuid> TrackDrag::payloadTrackIDs(const TrackDrag& payload) {
    const bool useSelection =
        payload.selection && std::find(payload.selection->begin(), payload.selection->end(), payload.id) !=
                                 payload.selection->end();
    QSet<QUuid> seen;
    std::vector<QUuid> out;
    appendOnce(useSelection ? *payload.selection : std::vector<QUuid>{payload.id}, seen, out);
    return out;
}

std::vector<QUuid> TrackDrag::trackIDs(const std::vector<TrackDrag>& payloads) {
    QSet<QUuid> seen;
    std::vector<QUuid> out;
    for (const TrackDrag& p : payloads)
        appendOnce(payloadTrackIDs(p), seen, out);
    return out;
}

}  // namespace marovelle
