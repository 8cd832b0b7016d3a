#include "library/addins/InstalledAddIn.h"

#include "library/model/Coding.h"

namespace marovelle {

InstalledAddIn InstalledAddIn::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return InstalledAddIn{
        r.required<QString>(QLatin1StringView("id")),
        r.required<QString>(QLatin1StringView("folder")),
        r.required<AddInManifest>(QLatin1StringView("manifest")),
        r.required<QString>(QLatin1StringView("teamID")),
        r.required<QString>(QLatin1StringView("manifestHash")),
        r.required<bool>(QLatin1StringView("enabled")),
        r.optional<QString>(QLatin1StringView("localBundleHash")),
    };
}

QJsonValue InstalledAddIn::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("folder"), folder)
        .put(QLatin1StringView("manifest"), manifest)
        .put(QLatin1StringView("teamID"), teamID)
        .put(QLatin1StringView("manifestHash"), manifestHash)
        .put(QLatin1StringView("enabled"), enabled)
        .putIfPresent(QLatin1StringView("localBundleHash"), localBundleHash);
}

}  // namespace marovelle
