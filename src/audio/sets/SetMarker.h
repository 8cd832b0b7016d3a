#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace marovelle {

// A note the DJ placed at a position of a recording.
struct SetMarker {
    static constexpr qsizetype noteLimit = 120;

    QUuid id;
    QUuid recording;  // the RecordedSet's id
    double offset = 0;
    QString note;
    QDateTime created;

    // One line, trimmed, at most 120 characters as people count them.
    static QString normalizedNote(const QString& text);

    static SetMarker fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const SetMarker&) const = default;
};

}  // namespace marovelle
