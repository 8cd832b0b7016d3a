#include "ui/kit/tracktable/TrackDetailColumn.h"

#include <QLocale>
#include <QStringList>

#include "library/playlists/TrackSort.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

const QString dash = QStringLiteral("–");

}  // namespace

QString TrackDetailColumn::rawValue(Value v) {
    switch (v) {
    case album: return QStringLiteral("album");
    case genre: return QStringLiteral("genre");
    case added: return QStringLiteral("added");
    case plays: return QStringLiteral("plays");
    case loudness: return QStringLiteral("loudness");
    }
    return {};
}

std::optional<TrackDetailColumn::Value> TrackDetailColumn::fromRawValue(const QString& raw) {
    for (Value v : allCases)
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

QString TrackDetailColumn::title(Value v) {
    // The sort key of the same name gives the title; the play count says "Plays" everywhere.
    if (v == plays)
        return QStringLiteral("Plays");
    const auto key = TrackSort::fromRawValue(rawValue(v));
    return key ? TrackSort::titleOf(*key) : rawValue(v);
}

double TrackDetailColumn::width(Value v) {
    switch (v) {
    case album: return 126;
    case genre: return 100;
    case added: return 98;
    case plays: return 50;
    case loudness: return 62;
    }
    return 0;
}

QString TrackDetailColumn::text(Value v, const Job& job) {
    switch (v) {
    case album: return job.displayAlbum().value_or(dash);
    case genre: return job.displayGenre().value_or(dash);
    case added:
        if (!job.addedAt)
            return dash;
        return AppLanguage::locale().toString(job.addedAt->toDateTime().toLocalTime().date(), QLocale::ShortFormat);
    case plays: return QString::number(job.playCount.value_or(0));
    case loudness:
        if (!job.analysis || !job.analysis->loudness)
            return dash;
        return QString::asprintf("%.1f", *job.analysis->loudness);
    }
    return dash;
}

QString TrackDetailColumn::encodeSet(const QSet<Value>& columns) {
    QStringList names;
    for (Value v : allCases)
        if (columns.contains(v))
            names << rawValue(v);
    return names.join(u',');
}

QSet<TrackDetailColumn::Value> TrackDetailColumn::decodeSet(const QString& text) {
    QSet<Value> columns;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts))
        if (const auto v = fromRawValue(piece))
            columns.insert(*v);
    return columns;
}

}  // namespace marovelle
