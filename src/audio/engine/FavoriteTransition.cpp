#include "audio/engine/FavoriteTransition.h"

#include "audio/engine/TransitionStyle.h"
#include "audio/engine/companions/MusicalKey.h"
#include "audio/sets/SetLog.h"
#include "audio/sets/TrackLine.h"
#include "text/TextLookup.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace marovelle {

namespace {

QString pointsRaw(FavoriteTransition::Points p) {
    switch (p) {
    case FavoriteTransition::Points::mix: return QStringLiteral("mix");
    case FavoriteTransition::Points::marks: return QStringLiteral("marks");
    case FavoriteTransition::Points::none: return QStringLiteral("none");
    }
    return {};
}

std::optional<QUuid> uuid(const QJsonValue& v) {
    if (!v.isString() || v.toString().size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(v.toString());
    return id.isNull() && v.toString() != QStringLiteral("00000000-0000-0000-0000-000000000000") ? std::nullopt
                                                                                                 : std::optional(id);
}

// An internet date-time to the second, in UTC or with an offset; fractions are refused.
std::optional<QDateTime> internetDate(const QJsonValue& v) {
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    if (!v.isString() || !form.match(v.toString()).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(v.toString(), Qt::ISODate);
    return date.isValid() ? std::optional(date.toUTC()) : std::nullopt;
}

// Absent and null both count as missing; any other type than the wanted one fails.
template <typename T, typename Read>
bool optionalField(const QJsonObject& o, const char* key, std::optional<T>& out, Read read) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    out = read(v);
    return out.has_value();
}

std::optional<QString> text(const QJsonValue& v) { return v.isString() ? std::optional(v.toString()) : std::nullopt; }
std::optional<double> number(const QJsonValue& v) { return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt; }
std::optional<int> integer(const QJsonValue& v) {
    if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()))
        return std::nullopt;
    return int(v.toDouble());
}

QJsonObject trackJson(const FavoriteTransition::Track& t) {
    QJsonObject o{{QStringLiteral("id"), t.id.toString(QUuid::WithoutBraces).toUpper()}, {QStringLiteral("title"), t.title}};
    if (t.artist)
        o.insert(QStringLiteral("artist"), *t.artist);
    if (t.audio)
        o.insert(QStringLiteral("audio"), *t.audio);
    if (t.bpm)
        o.insert(QStringLiteral("bpm"), *t.bpm);
    if (t.key)
        o.insert(QStringLiteral("key"), *t.key);
    return o;
}

std::optional<FavoriteTransition::Track> trackFromJson(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    FavoriteTransition::Track t;
    const auto id = uuid(o.value(QStringLiteral("id")));
    const auto title = text(o.value(QStringLiteral("title")));
    if (!id || !title)
        return std::nullopt;
    t.id = *id;
    t.title = *title;
    if (!optionalField(o, "artist", t.artist, text) || !optionalField(o, "audio", t.audio, text) ||
        !optionalField(o, "bpm", t.bpm, number) || !optionalField(o, "key", t.key, integer))
        return std::nullopt;
    return t;
}

} // namespace

QString FavoriteTransition::Track::line() const { return trackLine(artist, title); }

std::optional<double> FavoriteTransition::position(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || !(*seconds >= 0) || !(*seconds < 86400))
        return std::nullopt;
    return std::round(*seconds * 100) / 100 + 0.0;  // −0 becomes 0
}

std::optional<double> FavoriteTransition::tempo(std::optional<double> bpm) {
    return bpm && std::isfinite(*bpm) && *bpm >= 30 && *bpm <= 600 ? bpm : std::nullopt;
}

std::optional<int> FavoriteTransition::key(std::optional<int> key) {
    return key && *key >= 0 && *key <= 23 ? key : std::nullopt;
}

QDateTime FavoriteTransition::wholeSeconds(const QDateTime& date) {
    const qint64 ms = date.toMSecsSinceEpoch();
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QString FavoriteTransition::cleanNote(const QString& text) {
    QString joined;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool newline = u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
        joined += newline ? QChar(u' ') : c;
    }
    const auto horizontal = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = joined.size();
    while (start < end && horizontal(joined[start]))
        ++start;
    while (end > start && horizontal(joined[end - 1]))
        --end;
    joined = joined.mid(start, end - start);
    // At most 120 characters as a reader counts them.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, joined);
    int count = 0;
    qsizetype cut = joined.size();
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == 120) {
            cut = graphemes.position();
            break;
        }
    }
    return joined.left(cut);
}

std::optional<QString> FavoriteTransition::styleText() const {
    if (!style)
        return std::nullopt;
    const auto known = transitionstyle::fromRaw(*style);
    if (!known)
        return std::nullopt;
    return localizedText(QStringLiteral("Auto-DJ: {0}"), {transitionstyle::title(*known)});
}

QString FavoriteTransition::savedText() const {
    // The abbreviated date of the interface language: "18.12.2026", "Dec 18, 2026".
    const QLocale locale = AppLanguage::locale();
    const bool german = locale.language() == QLocale::German;
    const QString date = locale.toString(saved.toLocalTime().date(), german ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("MMM d, yyyy"));
    return localizedText(QStringLiteral("Von dir gemerkt am {0}"), {date});
}

std::optional<QString> FavoriteTransition::pointsText() const {
    const auto a = exit ? std::optional(formatClockTime(*exit)) : std::nullopt;
    const auto b = entry ? std::optional(formatClockTime(*entry)) : std::nullopt;
    switch (points) {
    case Points::mix:
        if (a && b)
            return localizedText(QStringLiteral("A bei {0} · B ab {1}"), {*a, *b});
        return std::nullopt;
    case Points::marks:
        if (a && b)
            return localizedText(QStringLiteral("Nach Marken: A-Outro {0} · B ab {1}"), {*a, *b});
        if (a)
            return localizedText(QStringLiteral("Nach Marken: A-Outro {0}"), {*a});
        if (b)
            return localizedText(QStringLiteral("Nach Marken: B ab {0}"), {*b});
        return std::nullopt;
    case Points::none: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> FavoriteTransition::tempoStep() const {
    const auto a = tempo(from.bpm), b = tempo(to.bpm);
    if (!a || !b)
        return std::nullopt;
    double best = *b / *a - 1;
    for (const double candidate : {2 * *b / *a - 1, 0.5 * *b / *a - 1})
        if (std::abs(candidate) < std::abs(best))
            best = candidate;
    return best * 100;
}

std::optional<QString> FavoriteTransition::matchText() const {
    QStringList parts;
    if (const auto p = tempoStep())
        parts << (std::abs(*p) < 0.05 ? localizedText(QStringLiteral("Gleiches Tempo"))
                                      : localizedText(QStringLiteral("Tempo {0} %"), {QString::asprintf("%+.1f", *p)}));
    if (const auto a = key(from.key), b = key(to.key); a && b) {
        const QString relation = MusicalKey::camelotDistance(*b, *a) > 1 ? localizedText(QStringLiteral("Tonartwechsel"))
                                                                          : localizedText(QStringLiteral("harmonisch verwandt"));
        parts << MusicalKey{*a}.camelot() + QStringLiteral(" \u2192 ") + MusicalKey{*b}.camelot() + QStringLiteral(" · ") + relation;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

QJsonObject FavoriteTransition::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                  {QStringLiteral("from"), trackJson(from)},
                  {QStringLiteral("to"), trackJson(to)},
                  {QStringLiteral("points"), pointsRaw(points)},
                  {QStringLiteral("note"), note},
                  {QStringLiteral("saved"), saved.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))}};
    if (exit)
        o.insert(QStringLiteral("exit"), *exit);
    if (entry)
        o.insert(QStringLiteral("entry"), *entry);
    if (style)
        o.insert(QStringLiteral("style"), *style);
    return o;
}

std::optional<FavoriteTransition> FavoriteTransition::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    FavoriteTransition t;
    const auto id = uuid(o.value(QStringLiteral("id")));
    const auto from = trackFromJson(o.value(QStringLiteral("from")));
    const auto to = trackFromJson(o.value(QStringLiteral("to")));
    const auto note = text(o.value(QStringLiteral("note")));
    const auto saved = internetDate(o.value(QStringLiteral("saved")));
    const auto points = text(o.value(QStringLiteral("points")));
    if (!id || !from || !to || !note || !saved || !points)
        return std::nullopt;
    if (*points == QLatin1String("mix"))
        t.points = Points::mix;
    else if (*points == QLatin1String("marks"))
        t.points = Points::marks;
    else if (*points == QLatin1String("none"))
        t.points = Points::none;
    else
        return std::nullopt;
    t.id = *id;
    t.from = *from;
    t.to = *to;
    t.note = *note;
    t.saved = *saved;
    if (!optionalField(o, "exit", t.exit, number) || !optionalField(o, "entry", t.entry, number) ||
        !optionalField(o, "style", t.style, text))
        return std::nullopt;
    return t;
}

} // namespace marovelle
