#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/model/Date.h"
#include "library/model/Job.h"

namespace marovelle {

// A playlist whose tracks are the answer to a stored query: the finished tracks of the
// library that match it, in the chosen order (see SmartPlaylistSelection).
struct SmartPlaylist {
    QUuid id;
    QString name;
    QString query;
    std::optional<QString> sort;  // raw TrackSort; absent is library order
    std::optional<bool> ascending;
    Date created;

    // Only "id" and "query" are required; a blank name reads as the query's default name,
    // an unreadable sort or direction as absent, a missing date as the moment of reading.
    static SmartPlaylist fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const SmartPlaylist&) const = default;

    // The query's words joined by single blanks, at most 40 characters.
    static QString defaultName(const QString& query);
    static std::vector<SmartPlaylist> removingDuplicateIDs(std::vector<SmartPlaylist> playlists);
    // Done and with a file: the only tracks a smart playlist can hold.
    static bool isFinished(const Job& job);
};

}  // namespace marovelle
