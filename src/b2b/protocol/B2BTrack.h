#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

#include "library/model/Date.h"
#include "library/model/Job.h"

namespace marovelle {

// One track of the host's library as the guest sees it: in a library page and as a
// deck's loaded track.
struct B2BTrack {
    static constexpr qsizetype maxTextBytes = 2048;
    static constexpr qsizetype maxGenreBytes = 512;

    QUuid id;
    QString title;
    std::optional<QString> artist;
    std::optional<double> duration;  // seconds
    std::optional<double> bpm;
    std::optional<qint64> key;       // musical key index 0…23
    std::optional<QString> album;
    std::optional<QString> genre;
    std::optional<Date> addedAt;
    std::optional<qint64> plays;
    std::optional<double> loudness;
    std::optional<qint64> rating;    // 1…6

    bool isValid() const;

    static B2BTrack fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    bool operator==(const B2BTrack&) const = default;
};

// A placeholder library record for a track that lives on the host, as a guest's deck shows it;
// its file path is "/__marovelle_b2b__/" and the track's id.
Job jobFromB2BTrack(const B2BTrack& track);

}  // namespace marovelle
