#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <vector>

#include "library/model/Date.h"

namespace marovelle::PlaylistFolderExport {

// "Export.json": what a folder export wrote, with sizes and SHA-256 of every file, so a
// copy can be checked later with any hashing tool. Every key is always written and
// required when read.
struct Receipt {
    struct File {
        QString path;  // relative to the playlist's folder, "/" between parts
        qint64 bytes = 0;
        QString sha256;
        static File fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const File&) const = default;
    };
    struct Track {
        qint64 position = 0;
        QString title;
        QString artist;
        std::vector<File> files;  // the copy first, then its stems
        static Track fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Track&) const = default;
    };
    struct Playlist {
        QString name;
        QString folder;  // "." for an export of one playlist
        std::vector<QString> missing;
        std::vector<Track> tracks;
        static Playlist fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Playlist&) const = default;
    };

    qint64 formatVersion = 1;
    Date createdAt;
    std::vector<Playlist> playlists;

    static Receipt fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    // Indented, keys sorted, the date as an internet date-time in UTC.
    QByteArray document() const;
    bool operator==(const Receipt&) const = default;
};

}  // namespace marovelle::PlaylistFolderExport
