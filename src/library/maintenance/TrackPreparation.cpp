#include "library/maintenance/TrackPreparation.h"

#include "library/model/Coding.h"

namespace marovelle {

TrackPreparation TrackPreparation::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .schema_version = r.required<qint64>(QLatin1StringView("schema_version")),
        .timebase = r.required<QString>(QLatin1StringView("timebase")),
        .analysis_version = r.required<qint64>(QLatin1StringView("analysis_version")),
        .analysis = r.optional<AudioAnalysis>(QLatin1StringView("analysis")),
        .memory = r.optional<DJMemory>(QLatin1StringView("memory")),
    };
}

QJsonValue TrackPreparation::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("schema_version"), schema_version)
        .put(QLatin1StringView("timebase"), timebase)
        .put(QLatin1StringView("analysis_version"), analysis_version)
        .putIfPresent(QLatin1StringView("analysis"), analysis)
        .putIfPresent(QLatin1StringView("memory"), memory);
    return w;
}

}  // namespace marovelle
