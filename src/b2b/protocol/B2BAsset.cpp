#include "b2b/protocol/B2BAsset.h"

#include "b2b/protocol/B2BCoding.h"

namespace marovelle {

namespace {

bool allWithin(const std::vector<float>& values, float hi) {
    for (float v : values)
        if (!b2bcoding::inRange(double(v), 0, double(hi)))
            return false;
    return true;
}

}  // namespace

bool B2BAsset::isValid() const {
    if (side != u"A" && side != u"B")
        return false;
    if (amplitude.size() > maxPoints || low.size() != amplitude.size() || mid.size() != amplitude.size() ||
        high.size() != amplitude.size())
        return false;
    if (!allWithin(amplitude, 1) || !allWithin(low, 1) || !allWithin(mid, 1) || !allWithin(high, 1))
        return false;
    if (cover && cover->size() > maxCoverBytes)
        return false;
    if (stemPeaks.size() > maxStemPeaks || stemPeaks.size() % 4 != 0)
        return false;
    return allWithin(stemPeaks, 32);
}

B2BAsset B2BAsset::fromJson(const QJsonValue& v) {
    using namespace b2bcoding;
    const coding::Reader r(v);
    B2BAsset a;
    a.id = r.required<QUuid>(QLatin1StringView("id"));
    a.side = r.required<QString>(QLatin1StringView("side"));
    a.generation = r.required<QUuid>(QLatin1StringView("generation"));
    a.waveformID = r.optional<QUuid>(QLatin1StringView("waveformID"));
    a.amplitude = required(r, QLatin1StringView("amplitude"), decodeFloats);
    a.low = required(r, QLatin1StringView("low"), decodeFloats);
    a.mid = required(r, QLatin1StringView("mid"), decodeFloats);
    a.high = required(r, QLatin1StringView("high"), decodeFloats);
    a.cover = optional(r, QLatin1StringView("cover"), decodeData);
    a.stemPeaks = required(r, QLatin1StringView("stemPeaks"), decodeFloats);
    return a;
}

QJsonValue B2BAsset::toJson() const {
    using namespace b2bcoding;
    coding::Writer w;
    w.put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("side"), side)
        .put(QLatin1StringView("generation"), generation)
        .putIfPresent(QLatin1StringView("waveformID"), waveformID)
        .putRaw(QLatin1StringView("amplitude"), encodeFloats(amplitude))
        .putRaw(QLatin1StringView("low"), encodeFloats(low))
        .putRaw(QLatin1StringView("mid"), encodeFloats(mid))
        .putRaw(QLatin1StringView("high"), encodeFloats(high));
    if (cover)
        w.putRaw(QLatin1StringView("cover"), encodeData(*cover));
    w.putRaw(QLatin1StringView("stemPeaks"), encodeFloats(stemPeaks));
    return w;
}

}  // namespace marovelle
