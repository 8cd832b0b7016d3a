#pragma once

// List writers and bounds the snapshot, deck state, annotations and actions share, on top
// of B2BCoding.h: numbers go out exactly as they are (see there).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "b2b/protocol/B2BCoding.h"

namespace marovelle::b2bcoding {

inline QJsonArray numbers(const std::vector<double>& list) {
    QJsonArray a;
    for (double v : list)
        a.append(number(v));
    return a;
}

// Absent entries as null.
inline QJsonArray optionalNumbers(const std::vector<std::optional<double>>& list) {
    QJsonArray a;
    for (const auto& v : list)
        a.append(v ? number(*v) : QJsonValue(QJsonValue::Null));
    return a;
}

inline QJsonObject numberMap(const std::map<QString, double>& map) {
    QJsonObject o;
    for (const auto& [key, v] : map)
        o.insert(key, number(v));
    return o;
}

inline void putNumber(coding::Writer& w, QLatin1StringView key, double v) { w.putRaw(key, number(v)); }
inline void putNumber(coding::Writer& w, QLatin1StringView key, const std::optional<double>& v) {
    if (v)
        w.putRaw(key, number(*v));
}

// Seconds on a track.
inline constexpr double trackLimit = 86400;

inline bool magnitudeAtMost(double v, double limit) { return isFinite(v) && std::fabs(v) <= limit; }
inline bool optionalInRange(const std::optional<double>& v, double lo, double hi) { return !v || inRange(*v, lo, hi); }
inline bool optionalMagnitudeAtMost(const std::optional<double>& v, double limit) {
    return !v || magnitudeAtMost(*v, limit);
}
inline bool onTrack(double v) { return magnitudeAtMost(v, trackLimit); }
inline bool optionalOnTrack(const std::optional<double>& v) { return optionalMagnitudeAtMost(v, trackLimit); }

inline bool utf8AtMost(const std::optional<QString>& text, qsizetype bytes) {
    return !text || utf8Length(*text) <= bytes;
}
// User-perceived characters (grapheme clusters).
qsizetype characterCount(QStringView text);

inline bool isSide(QStringView text) { return text == u"A" || text == u"B"; }

}  // namespace marovelle::b2bcoding
