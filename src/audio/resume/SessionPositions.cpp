#include "audio/resume/SessionPositions.h"

#include "audio/sets/InternetDate.h"
#include "library/model/Coding.h"

namespace marovelle {

SessionPositions::Entry SessionPositions::Entry::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {r.required<QString>(QLatin1StringView("slot")), r.required<QUuid>(QLatin1StringView("track")),
            r.required<double>(QLatin1StringView("position"))};
}

QJsonValue SessionPositions::Entry::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("slot"), slot).put(QLatin1StringView("track"), track).put(QLatin1StringView("position"), position);
    return w;
}

SessionPositions SessionPositions::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {r.required<qint64>(QLatin1StringView("format")), r.requiredWith(QLatin1StringView("saved"), InternetDate::decode),
            r.required<std::vector<Entry>>(QLatin1StringView("entries"))};
}

QJsonValue SessionPositions::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("format"), format)
        .putRaw(QLatin1StringView("saved"), InternetDate::encode(saved))
        .put(QLatin1StringView("entries"), entries);
    return w;
}

}  // namespace marovelle
