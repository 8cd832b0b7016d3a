#include "library/addins/AddInDownloadProgress.h"

#include "library/model/Coding.h"

namespace marovelle {

AddInDownloadProgress AddInDownloadProgress::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return AddInDownloadProgress{
        r.required<QUuid>(QLatin1StringView("requestID")), r.required<QString>(QLatin1StringView("phase")),
        r.optional<double>(QLatin1StringView("fraction")), r.optional<double>(QLatin1StringView("downloaded")),
        r.optional<double>(QLatin1StringView("total")),    r.optional<double>(QLatin1StringView("speed")),
        r.optional<double>(QLatin1StringView("eta")),
    };
}

QJsonValue AddInDownloadProgress::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("requestID"), requestID)
        .put(QLatin1StringView("phase"), phase)
        .putIfPresent(QLatin1StringView("fraction"), fraction)
        .putIfPresent(QLatin1StringView("downloaded"), downloaded)
        .putIfPresent(QLatin1StringView("total"), total)
        .putIfPresent(QLatin1StringView("speed"), speed)
        .putIfPresent(QLatin1StringView("eta"), eta);
}

bool AddInDownloadProgress::isValid() const {
    if (phase != QLatin1StringView("preparing") && phase != QLatin1StringView("downloading") &&
        phase != QLatin1StringView("converting") && phase != QLatin1StringView("complete"))
        return false;
    const auto within = [](const std::optional<double>& value, double most) {
        return !value || (coding::isFinite(*value) && *value >= 0 && *value <= most);
    };
    constexpr double fourGiB = 4294967296.0;
    return within(fraction, 1.0) && within(downloaded, fourGiB) && within(total, fourGiB) && within(speed, 1e12) &&
           within(eta, 86400.0);
}

}  // namespace marovelle
