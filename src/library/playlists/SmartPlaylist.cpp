#include "library/playlists/SmartPlaylist.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include "text/TextLookup.h"
#include "library/model/Coding.h"
#include "library/model/UnicodeText.h"
#include "library/playlists/TrackQuery.h"

namespace marovelle {

SmartPlaylist SmartPlaylist::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    SmartPlaylist p;
    p.id = r.required<QUuid>(QLatin1StringView("id"));
    p.query = r.required<QString>(QLatin1StringView("query"));
    const QString name = r.lenient<QString>(QLatin1StringView("name")).value_or(QString()).trimmed();
    p.name = name.isEmpty() ? defaultName(p.query) : name;
    p.sort = r.lenient<QString>(QLatin1StringView("sort"));
    p.ascending = r.lenient<bool>(QLatin1StringView("ascending"));
    p.created = r.lenient<Date>(QLatin1StringView("created")).value_or(Date::now());
    return p;
}

QJsonValue SmartPlaylist::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("name"), name)
        .put(QLatin1StringView("query"), query)
        .putIfPresent(QLatin1StringView("sort"), sort)
        .putIfPresent(QLatin1StringView("ascending"), ascending)
        .put(QLatin1StringView("created"), created);
    return w;
}

QString SmartPlaylist::defaultName(const QString& query) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString joined = query.split(whitespace, Qt::SkipEmptyParts).join(u' ');
    if (joined.isEmpty())
        return localizedText(QStringLiteral("Neue Smart Playlist"));
    if (characterCount(joined) < 41)
        return joined;
    // Cut between user-perceived characters, never inside one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, joined);
    for (int i = 0; i < 39; ++i)
        finder.toNextBoundary();
    return joined.left(finder.position()) + QChar(0x2026);
}

const std::vector<TrackSort::Value>& SmartPlaylist::sortChoices() {
    static const std::vector<TrackSort::Value> choices = [] {
        std::vector<TrackSort::Value> out;
        for (const TrackSort::Value v : TrackSort::allCases) {
            if (v != TrackSort::match)
                out.push_back(v);
        }
        return out;
    }();
    return choices;
}

std::vector<SmartPlaylist> SmartPlaylist::removingDuplicateIDs(std::vector<SmartPlaylist> playlists) {
    QSet<QUuid> seen;
    std::erase_if(playlists, [&](const SmartPlaylist& p) {
        if (seen.contains(p.id))
            return true;
        seen.insert(p.id);
        return false;
    });
    return playlists;
}

bool SmartPlaylist::isFinished(const Job& job) { return job.state.kind == Job::State::done && job.outputPath.has_value(); }

std::optional<TrackSort::Value> SmartPlaylist::sortColumn() const {
    if (!sort)
        return std::nullopt;
    const auto key = TrackSort::fromRawValue(*sort);
    if (!key || *key == TrackSort::manual || *key == TrackSort::match)
        return std::nullopt;
    return key;
}

bool SmartPlaylist::isAscending() const {
    if (ascending)
        return *ascending;
    const auto column = sortColumn();
    return column ? TrackSort::ascendingByDefault(*column) : true;
}

std::vector<Job> SmartPlaylist::sorted(std::vector<Job> members) const {
    const auto column = sortColumn();
    if (!column)
        return members;
    return TrackSort::sort(std::move(members), isAscending(), std::nullopt, std::nullopt, *column);
}

std::vector<std::shared_ptr<const Job>> SmartPlaylist::sorted(std::vector<std::shared_ptr<const Job>> members) const {
    const auto column = sortColumn();
    if (!column)
        return members;
    return TrackSort::sort(std::move(members), isAscending(), std::nullopt, std::nullopt, *column);
}

std::vector<Job> SmartPlaylist::matchingJobs(const JobList& jobs, Date now) const {
    const TrackQuery parsed = TrackQuery::parse(query);
    std::vector<Job> members;
    for (const size_t i : parsed.matchingPositions(jobs, now)) {
        if (isFinished(jobs[i]))
            members.push_back(jobs[i]);
    }
    return sorted(std::move(members));
}

}  // namespace marovelle
