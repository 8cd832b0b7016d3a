#include "library/analysis/BeatLength.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

double beatSeconds(std::optional<double> tempo, double rate, double beats) {
    const double bpm = tempo && std::isfinite(*tempo) && *tempo > 0.0 ? *tempo : 120.0;
    const double r = std::isfinite(rate) ? std::max(rate, 0.03) : 1.0;
    return beats * (60.0 / bpm / r);
}

QString beatFractionLabel(double beats) {
    if (beats == 0.0625)
        return QStringLiteral("1/16");
    if (beats == 0.125)
        return QStringLiteral("1/8");
    if (beats == 0.25)
        return QStringLiteral("1/4");
    if (beats == 0.5)
        return QStringLiteral("1/2");
    if (beats == 0.75)
        return QStringLiteral("3/4");
    return QString::asprintf("%g", beats);
}

}  // namespace marovelle
