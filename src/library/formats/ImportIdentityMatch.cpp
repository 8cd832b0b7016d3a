#include "library/formats/ImportIdentityMatch.h"

#include "library/model/Coding.h"

namespace marovelle {

ImportIdentityMatch ImportIdentityMatch::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .audio_hash = r.required<QString>(QLatin1StringView("audio_hash")),
        .title = r.required<QString>(QLatin1StringView("title")),
        .artist = r.required<QString>(QLatin1StringView("artist")),
        .album = r.optional<QString>(QLatin1StringView("album")),
        .genre = r.optional<QString>(QLatin1StringView("genre")),
        .year = r.optional<QString>(QLatin1StringView("year")),
        .supporters = r.required<qint64>(QLatin1StringView("supporters")),
    };
}

}  // namespace marovelle
