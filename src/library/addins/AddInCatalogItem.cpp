#include "library/addins/AddInCatalogItem.h"

#include "library/model/Coding.h"

namespace marovelle {

AddInCatalogItem AddInCatalogItem::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return AddInCatalogItem{
        r.required<QString>(QLatin1StringView("sourceURL")),  r.required<QString>(QLatin1StringView("title")),
        r.optional<QString>(QLatin1StringView("artist")),     r.optional<double>(QLatin1StringView("duration")),
        r.optional<QString>(QLatin1StringView("artworkURL")), r.required<bool>(QLatin1StringView("isAvailable")),
    };
}

QJsonValue AddInCatalogItem::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("sourceURL"), sourceURL)
        .put(QLatin1StringView("title"), title)
        .putIfPresent(QLatin1StringView("artist"), artist)
        .putIfPresent(QLatin1StringView("duration"), duration)
        .putIfPresent(QLatin1StringView("artworkURL"), artworkURL)
        .put(QLatin1StringView("isAvailable"), isAvailable);
}

}  // namespace marovelle
