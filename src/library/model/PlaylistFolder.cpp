#include "library/model/PlaylistFolder.h"

#include "text/TextLookup.h"
#include "library/model/Coding.h"

namespace marovelle {

PlaylistFolder PlaylistFolder::fromJson(const QJsonValue& v) {
    // Only the identity is required; a damaged name, parent or date must not cost the
    // folder (and with it the place of every playlist inside).
    const coding::Reader r(v);
    const QUuid id = r.required<QUuid>(QLatin1StringView("id"));
    const QString name = r.lenient<QString>(QLatin1StringView("name")).value_or(QString()).trimmed();
    return {
        .id = id,
        .name = name.isEmpty() ? localizedText(QStringLiteral("Ordner")) : name,
        .parentID = r.lenient<QUuid>(QLatin1StringView("parentID")),
        .created = r.lenient<Date>(QLatin1StringView("created")).value_or(Date::now()),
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
