#include "library/model/SmartPlaylist.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include "text/TextLookup.h"
#include "library/model/Coding.h"
#include "library/model/UnicodeText.h"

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

}  // namespace marovelle
