#include "library/playlists/PlaylistDrag.h"

#include "library/model/Coding.h"

namespace marovelle {

PlaylistDrag PlaylistDrag::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .id = r.required<QUuid>(QLatin1StringView("id")),
        .folder = r.required<bool>(QLatin1StringView("folder")),
    };
}

QJsonValue PlaylistDrag::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id).put(QLatin1StringView("folder"), folder);
    return w;
}

QByteArray PlaylistDrag::encoded() const {
    return compactJson(toJson());
}

std::optional<PlaylistDrag> PlaylistDrag::decoded(const QByteArray& data) {
    const auto v = decodeDocument<PlaylistDrag>(data);
    return v ? std::optional(*v) : std::nullopt;
}

}  // namespace marovelle
