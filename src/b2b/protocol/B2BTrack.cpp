#include "b2b/protocol/B2BTrack.h"

#include "b2b/protocol/B2BCoding.h"

namespace marovelle {

namespace {

bool textFits(const std::optional<QString>& text, qsizetype maxBytes) {
    return !text || b2bcoding::utf8Length(*text) <= maxBytes;
}

}  // namespace

bool B2BTrack::isValid() const {
    using b2bcoding::inRange;
    if (b2bcoding::utf8Length(title) > maxTextBytes || !textFits(artist, maxTextBytes) ||
        !textFits(album, maxTextBytes) || !textFits(genre, maxGenreBytes))
        return false;
    if (addedAt && !inRange(addedAt->unixSeconds(), 0, 3.250368e10))
        return false;
    if (plays && (*plays < 0 || *plays > 2147483647))
        return false;
    if (loudness && !inRange(*loudness, -200, 100))
        return false;
    if (rating && (*rating < 1 || *rating > 6))
        return false;
    if (duration && !inRange(*duration, 0, 86400))
        return false;
    if (bpm && !inRange(*bpm, 0, 1000))
        return false;
    if (key && (*key < 0 || *key > 23))
        return false;
    return true;
}

B2BTrack B2BTrack::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    B2BTrack t;
    t.id = r.required<QUuid>(QLatin1StringView("id"));
    t.title = r.required<QString>(QLatin1StringView("title"));
    t.artist = r.optional<QString>(QLatin1StringView("artist"));
    t.duration = r.optional<double>(QLatin1StringView("duration"));
    t.bpm = r.optional<double>(QLatin1StringView("bpm"));
    t.key = r.optional<qint64>(QLatin1StringView("key"));
    t.album = r.optional<QString>(QLatin1StringView("album"));
    t.genre = r.optional<QString>(QLatin1StringView("genre"));
    t.addedAt = r.optional<Date>(QLatin1StringView("addedAt"));
    t.plays = r.optional<qint64>(QLatin1StringView("plays"));
    t.loudness = r.optional<double>(QLatin1StringView("loudness"));
    t.rating = r.optional<qint64>(QLatin1StringView("rating"));
    return t;
}

QJsonValue B2BTrack::toJson() const {
    using b2bcoding::number;
    coding::Writer w;
    w.put(QLatin1StringView("id"), id).put(QLatin1StringView("title"), title);
    w.putIfPresent(QLatin1StringView("artist"), artist);
    if (duration)
        w.putRaw(QLatin1StringView("duration"), number(*duration));
    if (bpm)
        w.putRaw(QLatin1StringView("bpm"), number(*bpm));
    w.putIfPresent(QLatin1StringView("key"), key);
    w.putIfPresent(QLatin1StringView("album"), album);
    w.putIfPresent(QLatin1StringView("genre"), genre);
    if (addedAt)
        w.putRaw(QLatin1StringView("addedAt"), number(addedAt->secondsSinceReferenceDate));
    w.putIfPresent(QLatin1StringView("plays"), plays);
    if (loudness)
        w.putRaw(QLatin1StringView("loudness"), number(*loudness));
    w.putIfPresent(QLatin1StringView("rating"), rating);
    return w;
}

Job jobFromB2BTrack(const B2BTrack& track) {
    Job job;
    job.id = track.id;
    job.title = track.title;
    job.artist = track.artist;
    job.album = track.album;
    job.duration = track.duration;
    job.addedAt = track.addedAt;
    job.playCount = track.plays;
    job.rating = track.rating ? std::optional<int>(int(*track.rating)) : std::nullopt;
    job.state = Job::State::done;
    job.outputPath = QStringLiteral("/__marovelle_b2b__/") + coding::uuidText(track.id);
    job.url = *job.outputPath;
    if (track.bpm || track.key || track.loudness) {
        AudioAnalysis analysis;
        analysis.bpm = track.bpm;
        analysis.key = track.key;
        analysis.loudness = track.loudness;
        job.analysis = analysis;
    }
    return job;
}

}  // namespace marovelle
