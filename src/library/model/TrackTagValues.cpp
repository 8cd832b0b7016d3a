#include "library/model/TrackTagValues.h"

#include <QRegularExpression>
#include <QStringList>

#include <charconv>
#include <cmath>

#include "text/TextLookup.h"
#include "library/model/Coding.h"

namespace marovelle {

TrackTagValues TrackTagValues::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .title = r.required<QString>(QLatin1StringView("title")),
        .artist = r.required<QString>(QLatin1StringView("artist")),
        .album = r.required<QString>(QLatin1StringView("album")),
        .albumArtist = r.required<QString>(QLatin1StringView("albumArtist")),
        .genre = r.required<QString>(QLatin1StringView("genre")),
        .year = r.required<QString>(QLatin1StringView("year")),
        .track = r.required<QString>(QLatin1StringView("track")),
        .disc = r.required<QString>(QLatin1StringView("disc")),
        .bpm = r.required<QString>(QLatin1StringView("bpm")),
        .key = r.required<QString>(QLatin1StringView("key")),
        .comment = r.required<QString>(QLatin1StringView("comment")),
    };
}

QJsonValue TrackTagValues::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("title"), title)
        .put(QLatin1StringView("artist"), artist)
        .put(QLatin1StringView("album"), album)
        .put(QLatin1StringView("albumArtist"), albumArtist)
        .put(QLatin1StringView("genre"), genre)
        .put(QLatin1StringView("year"), year)
        .put(QLatin1StringView("track"), track)
        .put(QLatin1StringView("disc"), disc)
        .put(QLatin1StringView("bpm"), bpm)
        .put(QLatin1StringView("key"), key)
        .put(QLatin1StringView("comment"), comment);
}

namespace {

bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// A whole decimal number: an optional sign and ASCII digits only, within 64 bits.
std::optional<qint64> wholeNumber(const QString& piece) {
    qsizetype i = 0;
    if (!piece.isEmpty() && (piece[0] == u'+' || piece[0] == u'-'))
        i = 1;
    if (i == piece.size())
        return std::nullopt;
    for (qsizetype j = i; j < piece.size(); ++j) {
        if (piece[j] < u'0' || piece[j] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isNumberWithTotal(const QString& text) {
    const QStringList pieces = text.split(u'/', Qt::KeepEmptyParts);
    if (pieces.size() > 2)
        return false;
    std::optional<qint64> previous;
    for (const QString& piece : pieces) {
        const auto number = wholeNumber(piece);
        if (!number || *number < 1 || *number > 9999)
            return false;
        if (previous && *number < *previous)
            return false;
        previous = number;
    }
    return true;
}

// Reads the whole text as a C-locale floating-point number (exponent allowed).
std::optional<double> cNumber(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // from_chars takes no plus sign; one in front of the number is fine.
    if (bytes.startsWith('+')) {
        bytes.remove(0, 1);
        if (bytes.startsWith('+') || bytes.startsWith('-'))
            return std::nullopt;
    }
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

bool TrackTagValues::operator==(const TrackTagValues& o) const {
    return canonicallyEqual(title, o.title) && canonicallyEqual(artist, o.artist) && canonicallyEqual(album, o.album)
        && canonicallyEqual(albumArtist, o.albumArtist) && canonicallyEqual(genre, o.genre)
        && canonicallyEqual(year, o.year) && canonicallyEqual(track, o.track) && canonicallyEqual(disc, o.disc)
        && canonicallyEqual(bpm, o.bpm) && canonicallyEqual(key, o.key) && canonicallyEqual(comment, o.comment);
}

std::optional<QString> TrackTagValues::validate() const {
    if (title.trimmed().isEmpty())
        return localizedText(QStringLiteral("Bitte einen Titel eintragen."));

    static const QRegularExpression yearPattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\d{4}(-\d{2}(-\d{2}(T[0-9:.+-]+Z?)?)?)?)")),
        QRegularExpression::UseUnicodePropertiesOption);
    if (!year.isEmpty() && !yearPattern.match(year).hasMatch())
        return localizedText(
            QStringLiteral("Bitte ein vierstelliges Jahr oder ein ISO-Datum eintragen, zum Beispiel 2026."));

    const std::pair<const QString*, QString> numbered[] = {{&track, QStringLiteral("Track")},
                                                           {&disc, QStringLiteral("Disc")}};
    for (const auto& [text, label] : numbered) {
        if (!text->isEmpty() && !isNumberWithTotal(*text))
            return localizedText(
                QStringLiteral("{0}: eine Nummer oder Nummer/Gesamtzahl eingeben, zum Beispiel 3/12."), {label});
    }

    if (!bpm.isEmpty()) {
        QString text = bpm;
        text.replace(u',', u'.');
        const auto value = cNumber(text);
        if (!value || !std::isfinite(*value) || *value < 1.0 || *value > 999.0)
            return localizedText(QStringLiteral("BPM muss zwischen 1 und 999 liegen."));
    }
    return std::nullopt;
}

}  // namespace marovelle
