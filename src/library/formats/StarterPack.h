#pragma once

#include <QJsonValue>
#include <QString>

#include <expected>
#include <vector>

#include "library/model/Coding.h"

namespace marovelle {

// The starter pack's manifest: a few licence-free practice tracks on the service's site.
// Read only, and trusted only after `isValid`.
struct StarterPack {
    struct Track {
        QString file;  // name on the server and on disk; the track's identity
        QString title;
        QString artist;
        QString genre;
        double bpm = 0;
        QString key;
        qint64 seconds = 0;
        qint64 bytes = 0;  // exact file size
        QString sha256;    // of the file, lower-case hex

        static Track fromJson(const QJsonValue& v);
        bool operator==(const Track&) const = default;
    };

    qint64 version = 0;
    QString license;
    QString license_url;
    std::vector<Track> tracks;  // in download and import order

    static constexpr qsizetype maximumTracks = 12;
    static constexpr qint64 maximumTrackBytes = 25'000'000;
    static constexpr qsizetype maximumTitleLength = 80;

    // Every key is required; other keys are ignored.
    static StarterPack fromJson(const QJsonValue& v);
    // A whole manifest document; malformed JSON, a missing key or a wrong type is an error.
    static std::expected<StarterPack, CodingError> decode(const QByteArray& document);
    // Version 1, licence "CC0-1.0", 1…12 tracks, each with a safe file name, a size within
    // bounds, a digest of the right form and a title of 1…80 characters.
    bool isValid() const;
    bool operator==(const StarterPack&) const = default;
};

}  // namespace marovelle
