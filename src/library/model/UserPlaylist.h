#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/model/Date.h"
#include "library/model/PlaylistDesign.h"
#include "library/model/PlaylistOrigin.h"
#include "library/model/SocialTrack.h"

namespace marovelle {

// A playlist the user keeps in the library. Tracks are referred to by their `Job` id,
// never copied. Fields left unset get a fresh id and the current time as `created`.
struct UserPlaylist {
    QUuid id = QUuid::createUuid();
    QString name;
    std::vector<QUuid> trackIDs;
    Date created = Date::now();
    std::optional<std::vector<SocialTrack>> referenceTracks;
    std::optional<PlaylistDesign> design;
    std::optional<PlaylistOrigin> origin;
    std::optional<QUuid> folderID;
    std::optional<Date> modified;  // none until the first change of content

    static UserPlaylist make(const QString& name, std::vector<QUuid> trackIDs);

    static UserPlaylist fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const UserPlaylist&) const = default;

    // Stamps `now` into the playlists of `newList` whose name, tracks, look or reference
    // tracks differ from the playlist with the same id in `oldList`, unless the change
    // brought its own `modified`. Nothing when no playlist needed a stamp.
    static std::optional<std::vector<UserPlaylist>> stampModified(const std::vector<UserPlaylist>& newList,
                                                                   const std::vector<UserPlaylist>& oldList,
                                                                   Date now);
};

}  // namespace marovelle
