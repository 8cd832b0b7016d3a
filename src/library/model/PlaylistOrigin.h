#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace marovelle {

// Where a playlist received through sharing came from.
struct PlaylistOrigin {
    QUuid token;
    QString username;
    QString updatedAt;
    QString account;

    static PlaylistOrigin fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const PlaylistOrigin&) const = default;
};

}  // namespace marovelle
