#include "b2b/protocol/B2BWaveformChunk.h"

#include "b2b/protocol/B2BCoding.h"

namespace marovelle {

B2BWaveformChunk B2BWaveformChunk::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    B2BWaveformChunk c;
    c.side = r.required<QString>(QLatin1StringView("side"));
    c.generation = r.required<QUuid>(QLatin1StringView("generation"));
    c.waveformID = r.required<QUuid>(QLatin1StringView("waveformID"));
    c.offset = r.required<qint64>(QLatin1StringView("offset"));
    c.total = r.required<qint64>(QLatin1StringView("total"));
    c.samples = b2bcoding::required(r, QLatin1StringView("samples"), b2bcoding::decodeData);
    return c;
}

QJsonValue B2BWaveformChunk::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("side"), side)
        .put(QLatin1StringView("generation"), generation)
        .put(QLatin1StringView("waveformID"), waveformID)
        .put(QLatin1StringView("offset"), offset)
        .put(QLatin1StringView("total"), total)
        .putRaw(QLatin1StringView("samples"), b2bcoding::encodeData(samples));
}

}  // namespace marovelle
