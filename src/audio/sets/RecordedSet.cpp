#include "audio/sets/RecordedSet.h"

#include "library/model/Coding.h"

namespace marovelle {

RecordedSet RecordedSet::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {r.required<QUuid>(QLatin1StringView("id")),          r.required<QString>(QLatin1StringView("path")),
            r.required<Date>(QLatin1StringView("created")),      r.required<double>(QLatin1StringView("duration")),
            r.required<TrackTagValues>(QLatin1StringView("tags")), r.required<bool>(QLatin1StringView("missing"))};
}

QJsonValue RecordedSet::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("path"), path)
        .put(QLatin1StringView("created"), created)
        .put(QLatin1StringView("duration"), duration)
        .put(QLatin1StringView("tags"), tags)
        .put(QLatin1StringView("missing"), missing);
    return w;
}

}  // namespace marovelle
