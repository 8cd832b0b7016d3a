#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace marovelle {

// A playlist or a folder dragged inside the sidebar and the gallery.
struct PlaylistDrag {
    QUuid id;
    bool folder = false;  // true: `id` names a folder
    bool operator==(const PlaylistDrag&) const = default;

    // The application's own drag type; no parent type.
    static QString contentType() { return QStringLiteral("app.marovelle.playlist"); }

    // {"id": …, "folder": …}; both keys are required.
    static PlaylistDrag fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // The bytes carried under `contentType()`, and back; anything else is no payload.
    QByteArray encoded() const;
    static std::optional<PlaylistDrag> decoded(const QByteArray& data);
};

}  // namespace marovelle
