#include "library/model/PlaylistOrigin.h"

#include "library/model/Coding.h"

namespace marovelle {

PlaylistOrigin PlaylistOrigin::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .token = r.required<QUuid>(QLatin1StringView("token")),
        .username = r.required<QString>(QLatin1StringView("username")),
        .updatedAt = r.required<QString>(QLatin1StringView("updatedAt")),
        .account = r.required<QString>(QLatin1StringView("account")),
    };
}

QJsonValue PlaylistOrigin::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("token"), token)
        .put(QLatin1StringView("username"), username)
        .put(QLatin1StringView("updatedAt"), updatedAt)
        .put(QLatin1StringView("account"), account);
    return w;
}

}  // namespace marovelle
