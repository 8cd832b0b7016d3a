#include "library/model/UserPlaylist.h"

#include <QHash>

#include "library/model/Coding.h"

namespace marovelle {

UserPlaylist UserPlaylist::make(const QString& name, std::vector<QUuid> trackIDs) {
    UserPlaylist p;
    p.name = name;
    p.trackIDs = std::move(trackIDs);
    return p;
}

UserPlaylist UserPlaylist::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .id = r.required<QUuid>(QLatin1StringView("id")),
        .name = r.required<QString>(QLatin1StringView("name")),
        .trackIDs = r.required<std::vector<QUuid>>(QLatin1StringView("trackIDs")),
        .created = r.required<Date>(QLatin1StringView("created")),
        .referenceTracks = r.optional<std::vector<SocialTrack>>(QLatin1StringView("referenceTracks")),
        .design = r.optional<PlaylistDesign>(QLatin1StringView("design")),
        .origin = r.optional<PlaylistOrigin>(QLatin1StringView("origin")),
        .folderID = r.optional<QUuid>(QLatin1StringView("folderID")),
        .modified = r.optional<Date>(QLatin1StringView("modified")),
    };
}

QJsonValue UserPlaylist::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("name"), name)
        .put(QLatin1StringView("trackIDs"), trackIDs)
        .put(QLatin1StringView("created"), created)
        .putIfPresent(QLatin1StringView("referenceTracks"), referenceTracks)
        .putIfPresent(QLatin1StringView("design"), design)
        .putIfPresent(QLatin1StringView("origin"), origin)
        .putIfPresent(QLatin1StringView("folderID"), folderID)
        .putIfPresent(QLatin1StringView("modified"), modified);
    return w;
}

namespace {

// What a user would call a change: folder, origin and the timestamps do not count.
bool sameContent(const UserPlaylist& a, const UserPlaylist& b) {
    return a.name == b.name && a.trackIDs == b.trackIDs && a.design == b.design
        && a.referenceTracks == b.referenceTracks;
}

}  // namespace

std::optional<std::vector<UserPlaylist>> UserPlaylist::stampModified(const std::vector<UserPlaylist>& newList,
                                                                      const std::vector<UserPlaylist>& oldList,
                                                                      Date now) {
    if (oldList.empty() || newList.empty())
        return std::nullopt;

    QHash<QUuid, const UserPlaylist*> oldByID;
    oldByID.reserve(qsizetype(oldList.size()));
    for (const UserPlaylist& p : oldList) {
        if (!oldByID.contains(p.id))  // the first of duplicate ids counts
            oldByID.insert(p.id, &p);
    }

    std::optional<std::vector<UserPlaylist>> stamped;
    for (size_t i = 0; i < newList.size(); ++i) {
        const UserPlaylist& p = newList[i];
        const auto found = oldByID.constFind(p.id);
        if (found == oldByID.constEnd())
            continue;
        const UserPlaylist& old = **found;
        if (sameContent(p, old) || p.modified != old.modified)
            continue;
        if (!stamped)
            stamped = newList;
        (*stamped)[i].modified = now;
    }
    return stamped;
}

}  // namespace marovelle
