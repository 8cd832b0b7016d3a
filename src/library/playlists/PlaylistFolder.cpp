#include "library/playlists/PlaylistFolder.h"

#include "library/model/Coding.h"

namespace marovelle {

PlaylistFolder PlaylistFolder::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .id = r.required<QUuid>(QLatin1StringView("id")),
        .name = r.required<QString>(QLatin1StringView("name")),
        .parentID = r.optional<QUuid>(QLatin1StringView("parentID")),
        .created = r.required<Date>(QLatin1StringView("created")),
    };
}

QJsonValue PlaylistFolder::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("name"), name)
        .putIfPresent(QLatin1StringView("parentID"), parentID)
        .put(QLatin1StringView("created"), created);
    return w;
}

}  // namespace marovelle
