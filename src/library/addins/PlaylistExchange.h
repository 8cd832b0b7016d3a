#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

#include "library/addins/AddInFailure.h"
#include "library/model/Job.h"

namespace marovelle {

// A playlist as one user hands it to another, without any music: the name and, per track,
// its community track id, title, artist and optionally the public link it can be fetched
// from. Stored as pretty-printed JSON in a ".marovelleplaylist" file.
struct PlaylistExchange {
    struct Track {
        QString id;  // 64 lower-case hex digits
        QString title;
        QString artist;
        std::optional<QString> sourceURL;

        // Every key but "sourceURL" is required; other keys are ignored.
        static Track fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Track&) const = default;
    };

    static constexpr qint64 currentFormatVersion = 1;
    static constexpr qsizetype maxNameLength = 120;
    static constexpr qsizetype maxTracks = 2000;
    static constexpr qsizetype maxTextLength = 240;
    static constexpr qsizetype maxEncodedBytes = 2'000'000;

    qint64 formatVersion = currentFormatVersion;
    QString name;
    std::vector<Track> tracks;

    // From library tracks in playlist order: tracks without a community record, and later
    // tracks with an id already taken, are left out. With `includeSources` the source link
    // is read from each track's file. The result is validated.
    static std::expected<PlaylistExchange, AddInFailure> make(const QString& name, const std::vector<Job>& jobs,
                                                              bool includeSources);

    // The limits of a document a peer may send; the first failure ends the check.
    std::expected<void, AddInFailure> validate() const;
    // Validated, then the UTF-8 JSON, pretty-printed with sorted keys, at most 2,000,000 bytes.
    std::expected<QByteArray, AddInFailure> encoded() const;

    // Decoding does not validate.
    static PlaylistExchange fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const PlaylistExchange&) const = default;
};

}  // namespace marovelle
