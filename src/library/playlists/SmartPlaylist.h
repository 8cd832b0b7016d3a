#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

#include "library/model/Date.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"
#include "library/playlists/TrackSort.h"

namespace marovelle {

// A playlist whose tracks are the answer to a stored query: the finished tracks of the
// library that match it, in the chosen order.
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
    // Every sort key but `match`, in declaration order.
    static const std::vector<TrackSort::Value>& sortChoices();
    static std::vector<SmartPlaylist> removingDuplicateIDs(std::vector<SmartPlaylist> playlists);
    // Done and with a file: the only tracks a smart playlist can hold.
    static bool isFinished(const Job& job);

    // None for library order (also for `manual`, `match` and unknown keys).
    std::optional<TrackSort::Value> sortColumn() const;
    bool isAscending() const;
    std::vector<Job> matchingJobs(const JobList& jobs, Date now) const;
    // Orders tracks that already match, as `matchingJobs` does.
    std::vector<Job> sorted(std::vector<Job> members) const;
    std::vector<std::shared_ptr<const Job>> sorted(std::vector<std::shared_ptr<const Job>> members) const;
};

}  // namespace marovelle
