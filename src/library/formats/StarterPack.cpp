#include "library/formats/StarterPack.h"

#include <QRegularExpression>

#include "library/model/Coding.h"
#include "library/model/UnicodeText.h"

namespace marovelle {

StarterPack::Track StarterPack::Track::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .file = r.required<QString>(QLatin1StringView("file")),
        .title = r.required<QString>(QLatin1StringView("title")),
        .artist = r.required<QString>(QLatin1StringView("artist")),
        .genre = r.required<QString>(QLatin1StringView("genre")),
        .bpm = r.required<double>(QLatin1StringView("bpm")),
        .key = r.required<QString>(QLatin1StringView("key")),
        .seconds = r.required<qint64>(QLatin1StringView("seconds")),
        .bytes = r.required<qint64>(QLatin1StringView("bytes")),
        .sha256 = r.required<QString>(QLatin1StringView("sha256")),
    };
}

StarterPack StarterPack::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .version = r.required<qint64>(QLatin1StringView("version")),
        .license = r.required<QString>(QLatin1StringView("license")),
        .license_url = r.required<QString>(QLatin1StringView("license_url")),
        .tracks = r.requiredWith(QLatin1StringView("tracks"),
                                 [](const QJsonValue& list) {
                                     if (!list.isArray())
                                         coding::fail(CodingError::Kind::typeMismatch,
                                                      QStringLiteral("Expected to decode Array but found %1 instead.")
                                                          .arg(coding::jsonTypeName(list)));
                                     std::vector<Track> tracks;
                                     qsizetype i = 0;
                                     for (const QJsonValue& e : list.toArray()) {
                                         tracks.push_back(coding::nested(i, [&] { return Track::fromJson(e); }));
                                         ++i;
                                     }
                                     return tracks;
                                 }),
    };
}

std::expected<StarterPack, CodingError> StarterPack::decode(const QByteArray& document) {
    const auto json = parseJson(document);
    if (!json)
        return std::unexpected(json.error());
    try {
        return fromJson(*json);
    } catch (const CodingError& e) {
        return std::unexpected(e);
    }
}

bool StarterPack::isValid() const {
    // The file name becomes a path below the data folder: nothing but a plain name passes.
    // "\z", since "$" would also accept a line feed at the end.
    static const QRegularExpression fileRx(QStringLiteral(R"(^[a-z0-9-]{1,60}\.m4a\z)"));
    static const QRegularExpression digestRx(QStringLiteral(R"(^[a-f0-9]{64}\z)"));
    if (version != 1 || license != QLatin1StringView("CC0-1.0"))
        return false;
    if (tracks.empty() || qsizetype(tracks.size()) > maximumTracks)
        return false;
    for (const Track& t : tracks) {
        if (!fileRx.match(t.file).hasMatch() || !digestRx.match(t.sha256).hasMatch())
            return false;
        if (t.bytes < 1 || t.bytes > maximumTrackBytes)
            return false;
        if (t.title.isEmpty() || characterCount(t.title) > maximumTitleLength)
            return false;
    }
    return true;
}

}  // namespace marovelle
