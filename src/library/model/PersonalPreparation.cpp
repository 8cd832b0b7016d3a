#include "library/model/PersonalPreparation.h"

#include "library/model/Coding.h"

namespace marovelle {

PersonalPreparation PersonalPreparation::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .identity = r.optional<AudioIdentity>(QLatin1StringView("identity")),
        .memory = r.required<DJMemory>(QLatin1StringView("memory")),
        .revision = r.required<QUuid>(QLatin1StringView("revision")),
        .baseRevision = r.optional<QUuid>(QLatin1StringView("baseRevision")),
        .dirty = r.required<bool>(QLatin1StringView("dirty")),
        .conflict = r.required<bool>(QLatin1StringView("conflict")),
        .inherited = r.optional<bool>(QLatin1StringView("inherited")),
    };
}

QJsonValue PersonalPreparation::toJson() const {
    coding::Writer w;
    w.putIfPresent(QLatin1StringView("identity"), identity)
        .put(QLatin1StringView("memory"), memory)
        .put(QLatin1StringView("revision"), revision)
        .putIfPresent(QLatin1StringView("baseRevision"), baseRevision)
        .put(QLatin1StringView("dirty"), dirty)
        .put(QLatin1StringView("conflict"), conflict)
        .putIfPresent(QLatin1StringView("inherited"), inherited);
    return w;
}

}  // namespace marovelle
