#include "library/playlists/PlaylistFolderExportReceipt.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "library/model/Coding.h"

namespace marovelle::PlaylistFolderExport {

namespace {

// Whole seconds with "Z"; the receipt is for people and tools, not for this program.
Date readInternetDate(const QJsonValue& v) {
    const QDateTime dt = QDateTime::fromString(coding::Coder<QString>::decode(v), Qt::ISODate);
    if (!dt.isValid())
        coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Expected date string to be ISO8601-formatted."));
    return Date::fromDateTime(dt);
}

QString internetDate(Date date) {
    const double whole = std::floor(date.unixSeconds());
    return QDateTime::fromSecsSinceEpoch(qint64(whole), Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

}  // namespace

Receipt::File Receipt::File::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {r.required<QString>(QLatin1StringView("path")), r.required<qint64>(QLatin1StringView("bytes")),
            r.required<QString>(QLatin1StringView("sha256"))};
}

QJsonValue Receipt::File::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("bytes"), bytes).put(QLatin1StringView("path"), path).put(QLatin1StringView("sha256"), sha256);
    return w;
}

Receipt::Track Receipt::Track::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {r.required<qint64>(QLatin1StringView("position")), r.required<QString>(QLatin1StringView("title")),
            r.required<QString>(QLatin1StringView("artist")), r.required<std::vector<File>>(QLatin1StringView("files"))};
}

QJsonValue Receipt::Track::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("artist"), artist)
        .put(QLatin1StringView("files"), files)
        .put(QLatin1StringView("position"), position)
        .put(QLatin1StringView("title"), title);
    return w;
}

Receipt::Playlist Receipt::Playlist::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {r.required<QString>(QLatin1StringView("name")), r.required<QString>(QLatin1StringView("folder")),
            r.required<std::vector<QString>>(QLatin1StringView("missing")),
            r.required<std::vector<Track>>(QLatin1StringView("tracks"))};
}

QJsonValue Receipt::Playlist::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("folder"), folder)
        .put(QLatin1StringView("missing"), missing)
        .put(QLatin1StringView("name"), name)
        .put(QLatin1StringView("tracks"), tracks);
    return w;
}

Receipt Receipt::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {r.required<qint64>(QLatin1StringView("formatVersion")),
            r.requiredWith(QLatin1StringView("createdAt"), readInternetDate),
            r.required<std::vector<Playlist>>(QLatin1StringView("playlists"))};
}

QJsonValue Receipt::toJson() const {
    coding::Writer w;
    w.putRaw(QLatin1StringView("createdAt"), internetDate(createdAt))
        .put(QLatin1StringView("formatVersion"), formatVersion)
        .put(QLatin1StringView("playlists"), playlists);
    return w;
}

QByteArray Receipt::document() const {
    // QJsonObject keeps its keys sorted, which gives the order the format asks for.
    return QJsonDocument(toJson().toObject()).toJson(QJsonDocument::Indented);
}

}  // namespace marovelle::PlaylistFolderExport
