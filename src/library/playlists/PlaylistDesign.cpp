#include "library/playlists/PlaylistDesign.h"

#include "library/model/Coding.h"

namespace marovelle {

PlaylistDesign PlaylistDesign::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .style = r.optional<QString>(QLatin1StringView("style")),
        .palette = r.optional<QString>(QLatin1StringView("palette")),
        .symbol = r.optional<QString>(QLatin1StringView("symbol")),
        .subtitle = r.optional<QString>(QLatin1StringView("subtitle")),
    };
}

QJsonValue PlaylistDesign::toJson() const {
    coding::Writer w;
    w.putIfPresent(QLatin1StringView("style"), style)
        .putIfPresent(QLatin1StringView("palette"), palette)
        .putIfPresent(QLatin1StringView("symbol"), symbol)
        .putIfPresent(QLatin1StringView("subtitle"), subtitle);
    return w;
}

}  // namespace marovelle
