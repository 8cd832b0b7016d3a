#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace marovelle {

// One track's tag set as plain texts; an empty text is an empty tag. Numbers, dates and
// keys stay text exactly as entered or read: the type never trims or converts.
struct TrackTagValues {
    QString title;
    QString artist;
    QString album;
    QString albumArtist;
    QString genre;
    QString year;
    QString track;
    QString disc;
    QString bpm;
    QString key;
    QString comment;

    // Every key is required; other keys are ignored.
    static TrackTagValues fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // The message of the first rule the values break, in the interface language; nothing
    // when they may be saved.
    std::optional<QString> validate() const;

    // Field by field; canonically equivalent texts (precomposed or combining) count as equal.
    bool operator==(const TrackTagValues& other) const;
};

}  // namespace marovelle
