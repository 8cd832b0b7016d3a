#include "library/model/AudioIdentity.h"

#include "library/model/Coding.h"

namespace marovelle {

bool AudioIdentity::isValid() const {
    if (version != currentVersion || sha256.size() != 64)
        return false;
    for (const QChar c : sha256) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return audioBytes >= 1 && frames >= 2 && coding::isFinite(duration) && duration > 0;
}

AudioIdentity AudioIdentity::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .version = r.required<QString>(QLatin1StringView("version")),
        .sha256 = r.required<QString>(QLatin1StringView("sha256")),
        .audioBytes = r.required<qint64>(QLatin1StringView("audioBytes")),
        .frames = r.required<qint64>(QLatin1StringView("frames")),
        .duration = r.required<double>(QLatin1StringView("duration")),
    };
}

QJsonValue AudioIdentity::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("version"), version)
        .put(QLatin1StringView("sha256"), sha256)
        .put(QLatin1StringView("audioBytes"), audioBytes)
        .put(QLatin1StringView("frames"), frames)
        .put(QLatin1StringView("duration"), duration);
}

}  // namespace marovelle
