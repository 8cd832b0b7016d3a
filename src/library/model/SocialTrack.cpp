#include "library/model/SocialTrack.h"

#include "library/model/Coding.h"

namespace marovelle {

SocialTrack SocialTrack::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .id = r.required<QString>(QLatin1StringView("id")),
        .title = r.required<QString>(QLatin1StringView("title")),
        .artist = r.required<QString>(QLatin1StringView("artist")),
        .bpm = r.optional<double>(QLatin1StringView("bpm")),
        .musical_key = r.optional<qint64>(QLatin1StringView("musical_key")),
        .audio_identity = r.optional<AudioIdentity>(QLatin1StringView("audio_identity")),
        .preparation = r.optional<TrackPreparation>(QLatin1StringView("preparation")),
    };
}

QJsonValue SocialTrack::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("title"), title)
        .put(QLatin1StringView("artist"), artist)
        .putIfPresent(QLatin1StringView("bpm"), bpm)
        .putIfPresent(QLatin1StringView("musical_key"), musical_key)
        .putIfPresent(QLatin1StringView("audio_identity"), audio_identity)
        .putIfPresent(QLatin1StringView("preparation"), preparation);
    return w;
}

}  // namespace marovelle
