#include "library/addins/PlaylistExchange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "text/TextLookup.h"
#include "library/addins/SourceURL.h"
#include "library/model/Coding.h"
#include "library/model/CommunityTrack.h"
#include "library/model/UnicodeText.h"

namespace marovelle {

namespace {

AddInFailure invalidFile() {
    return {localizedText(QStringLiteral("Die Playlist-Datei ist ungültig oder zu groß."))};
}

AddInFailure invalidMetadata() {
    return {localizedText(QStringLiteral("Die Playlist-Datei enthält unzulässige Metadaten."))};
}

bool isTrackID(const QString& id) {
    if (id.size() != 64)
        return false;
    for (const QChar c : id) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// Titles and artists are names, never links or paths into someone's home folder
// ("/home/" is the Linux form of "/Users/").
bool isAllowedText(const QString& text) {
    const qsizetype length = characterCount(text);
    return length >= 1 && length <= PlaylistExchange::maxTextLength && !text.contains(QLatin1StringView("://")) &&
           !text.contains(QLatin1StringView("/Users/")) && !text.contains(QLatin1StringView("/home/")) &&
           !containsControlOrFormat(text);
}

}  // namespace

PlaylistExchange::Track PlaylistExchange::Track::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .id = r.required<QString>(QLatin1StringView("id")),
        .title = r.required<QString>(QLatin1StringView("title")),
        .artist = r.required<QString>(QLatin1StringView("artist")),
        .sourceURL = r.optional<QString>(QLatin1StringView("sourceURL")),
    };
}

QJsonValue PlaylistExchange::Track::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("title"), title)
        .put(QLatin1StringView("artist"), artist)
        .putIfPresent(QLatin1StringView("sourceURL"), sourceURL);
    return w;
}

PlaylistExchange PlaylistExchange::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .formatVersion = r.required<qint64>(QLatin1StringView("formatVersion")),
        .name = r.required<QString>(QLatin1StringView("name")),
        .tracks = r.required<std::vector<Track>>(QLatin1StringView("tracks")),
    };
}

QJsonValue PlaylistExchange::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("formatVersion"), formatVersion)
        .put(QLatin1StringView("name"), name)
        .put(QLatin1StringView("tracks"), tracks);
    return w;
}

std::expected<PlaylistExchange, AddInFailure> PlaylistExchange::make(const QString& name, const std::vector<Job>& jobs,
                                                                     bool includeSources) {
    PlaylistExchange document{.formatVersion = currentFormatVersion, .name = name, .tracks = {}};
    QSet<QString> taken;
    for (const Job& job : jobs) {
        const auto record = CommunityTrack::fromJob(job);
        if (!record || taken.contains(record->id))
            continue;
        taken.insert(record->id);
        Track entry{.id = record->id, .title = record->title, .artist = record->artist, .sourceURL = std::nullopt};
        if (includeSources && job.outputPath) {
            if (const auto link = readSourceURL(*job.outputPath))
                entry.sourceURL = *link;
        }
        document.tracks.push_back(std::move(entry));
    }
    if (auto valid = document.validate(); !valid)
        return std::unexpected(valid.error());
    return document;
}

std::expected<void, AddInFailure> PlaylistExchange::validate() const {
    const qsizetype nameLength = characterCount(name);
    if (formatVersion != currentFormatVersion || nameLength < 1 || nameLength > maxNameLength ||
        containsControlOrFormat(name) || tracks.empty() || qsizetype(tracks.size()) > maxTracks)
        return std::unexpected(invalidFile());
    QSet<QString> ids;
    for (const Track& track : tracks)
        ids.insert(track.id);
    if (ids.size() != qsizetype(tracks.size()))
        return std::unexpected(invalidFile());

    for (const Track& track : tracks) {
        if (!isTrackID(track.id) || !isAllowedText(track.title) || !isAllowedText(track.artist) ||
            (track.sourceURL && !validatedSourceURL(*track.sourceURL)))
            return std::unexpected(invalidMetadata());
    }
    return {};
}

std::expected<QByteArray, AddInFailure> PlaylistExchange::encoded() const {
    if (auto valid = validate(); !valid)
        return std::unexpected(valid.error());
    // QJsonObject keeps its keys sorted, so the output is in key order already.
    const QByteArray bytes = QJsonDocument(toJson().toObject()).toJson(QJsonDocument::Indented);
    if (bytes.size() > maxEncodedBytes)
        return std::unexpected(AddInFailure{localizedText(QStringLiteral("Die Playlist-Datei ist größer als 2 MB."))});
    return bytes;
}

}  // namespace marovelle
