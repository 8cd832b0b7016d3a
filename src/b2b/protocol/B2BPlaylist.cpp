#include "b2b/protocol/B2BPlaylist.h"

#include <QSet>

#include "b2b/protocol/B2BCoding.h"

namespace marovelle {

bool B2BPlaylist::listIsValid(const std::vector<B2BPlaylist>& sources) {
    if (qsizetype(sources.size()) > maxSources)
        return false;
    QSet<QUuid> seen;
    for (const B2BPlaylist& p : sources) {
        if (p.name.isEmpty() || b2bcoding::utf8Length(p.name) > maxNameBytes)
            return false;
        if (seen.contains(p.id))
            return false;
        seen.insert(p.id);
    }
    return true;
}

B2BPlaylist B2BPlaylist::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {r.required<QUuid>(QLatin1StringView("id")), r.required<QString>(QLatin1StringView("name"))};
}

QJsonValue B2BPlaylist::toJson() const {
    return coding::Writer().put(QLatin1StringView("id"), id).put(QLatin1StringView("name"), name);
}

}  // namespace marovelle
