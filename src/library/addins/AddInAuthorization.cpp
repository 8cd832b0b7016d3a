#include "library/addins/AddInAuthorization.h"

#include "library/model/Coding.h"

namespace marovelle {

AddInAuthorization AddInAuthorization::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return AddInAuthorization{
        r.required<QUuid>(QLatin1StringView("requestID")),
        r.optional<QUuid>(QLatin1StringView("grant")),
        r.optional<QString>(QLatin1StringView("error")),
    };
}

QJsonValue AddInAuthorization::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("requestID"), requestID)
        .putIfPresent(QLatin1StringView("grant"), grant)
        .putIfPresent(QLatin1StringView("error"), error);
}

}  // namespace marovelle
