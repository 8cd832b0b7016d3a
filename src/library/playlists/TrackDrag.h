#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace marovelle {

// Library tracks dragged inside the application: the row under the pointer and, for a
// multiple selection, every dragged track in list order.
struct TrackDrag {
    QUuid id;
    std::optional<std::vector<QUuid>> selection;
    bool operator==(const TrackDrag&) const = default;

    // The application's own drag type; no parent type.
    static QString contentType() { return QStringLiteral("app.marovelle.track"); }

    // "id" is required; "selection" may be missing or null.
    static TrackDrag fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    QByteArray encoded() const;  // compact JSON
    static std::optional<TrackDrag> decoded(const QByteArray& data);

    // The selection when it holds the dragged row, else the row alone; repeats dropped.
    static std::vector<QUuid> payloadTrackIDs(const TrackDrag& payload);
    // The tracks of one drop, in order of first appearance, each once.
    static std::vector<QUuid> trackIDs(const std::vector<TrackDrag>& payloads);
};

}  // namespace marovelle
