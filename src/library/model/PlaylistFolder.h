#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

#include "library/model/Date.h"

namespace marovelle {

// A folder of the sidebar that holds playlists and further folders.
struct PlaylistFolder {
    QUuid id;
    QString name;
    std::optional<QUuid> parentID;  // none: top level
    Date created;

    static PlaylistFolder fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const PlaylistFolder&) const = default;
};

}  // namespace marovelle
