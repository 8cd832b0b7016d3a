#include "audio/sets/SetLog.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "audio/sets/InternetDate.h"
#include "audio/sets/TrackLine.h"
#include "library/model/Coding.h"

namespace marovelle {

namespace {

using coding::Reader;
using coding::Writer;

QLatin1StringView name(const char* text) { return QLatin1StringView(text); }

QDateTime requiredDate(const Reader& r, const char* key) { return r.requiredWith(name(key), InternetDate::decode); }
std::optional<QDateTime> optionalDate(const Reader& r, const char* key) {
    return r.optionalWith(name(key), InternetDate::decode);
}
void putDate(Writer& w, const char* key, const std::optional<QDateTime>& date) {
    if (date)
        w.putRaw(name(key), InternetDate::encode(*date));
}

bool finite(const std::optional<double>& v) { return !v || coding::isFinite(*v); }

double secondsBetween(const QDateTime& from, const QDateTime& to) { return double(from.msecsTo(to)) / 1000.0; }

QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// A value between double quotes as a CUE sheet reads it: quotes become apostrophes, line
// feeds spaces; nothing else is touched.
QString cueQuoted(QString value) {
    value.replace(u'"', u'\'');
    value.replace(u'\n', u' ');
    return u'"' + value + u'"';
}

QString cueFileType(const QString& fileName) {
    const QString lower = fileName.toLower();
    if (lower.endsWith(u".mp3"))
        return QStringLiteral("MP3");
    if (lower.endsWith(u".wav"))
        return QStringLiteral("WAVE");
    return QStringLiteral("MP4");
}

}  // namespace

SetLog::MixIn SetLog::MixIn::fromJson(const QJsonValue& v) {
    const Reader r(v);
    return {r.required<double>(name("at")), r.optional<QUuid>(name("from")), r.optional<double>(name("fromAt")),
            r.optional<QString>(name("style"))};
}

QJsonValue SetLog::MixIn::toJson() const {
    Writer w;
    w.put(name("at"), at).putIfPresent(name("from"), from).putIfPresent(name("fromAt"), fromAt).putIfPresent(name("style"), style);
    return w;
}

SetLog::Entry SetLog::Entry::fromJson(const QJsonValue& v) {
    const Reader r(v);
    Entry e;
    e.id = r.required<QUuid>(name("id"));
    e.track = r.required<QUuid>(name("track"));
    e.title = r.required<QString>(name("title"));
    e.artist = r.optional<QString>(name("artist"));
    e.heard = requiredDate(r, "heard");
    e.deck = r.required<QString>(name("deck"));
    e.bpm = r.optional<double>(name("bpm"));
    e.key = r.optional<QString>(name("key"));
    e.mixIn = r.optional<MixIn>(name("mixIn"));
    e.loadedBy = r.optional<QString>(name("loadedBy"));
    return e;
}

QJsonValue SetLog::Entry::toJson() const {
    Writer w;
    w.put(name("id"), id).put(name("track"), track).put(name("title"), title).putIfPresent(name("artist"), artist);
    putDate(w, "heard", heard);
    w.put(name("deck"), deck).putIfPresent(name("bpm"), bpm).putIfPresent(name("key"), key).putIfPresent(name("mixIn"), mixIn);
    w.putIfPresent(name("loadedBy"), loadedBy);
    return w;
}

SetLog SetLog::fresh(const QDateTime& started) { return SetLog{QUuid::createUuid(), started, {}, {}, {}, {}}; }

SetLog SetLog::fromJson(const QJsonValue& v) {
    const Reader r(v);
    SetLog log;
    log.id = r.required<QUuid>(name("id"));
    log.started = requiredDate(r, "started");
    log.ended = optionalDate(r, "ended");
    log.entries = r.required<std::vector<Entry>>(name("entries"));
    log.recording = r.optional<QString>(name("recording"));
    log.recordingStarted = optionalDate(r, "recordingStarted");
    return log;
}

QJsonValue SetLog::toJson() const {
    Writer w;
    w.put(name("id"), id);
    putDate(w, "started", started);
    putDate(w, "ended", ended);
    w.put(name("entries"), entries).putIfPresent(name("recording"), recording);
    putDate(w, "recordingStarted", recordingStarted);
    return w;
}

bool SetLog::isEncodable() const {
    return std::all_of(entries.begin(), entries.end(), [](const Entry& e) {
        return finite(e.bpm) && (!e.mixIn || (coding::isFinite(e.mixIn->at) && finite(e.mixIn->fromAt)));
    });
}

SetLog SetLog::trimmed(const QDateTime& from) const {
    SetLog out = *this;
    out.entries.clear();
    const Entry* lastBefore = nullptr;
    for (const Entry& e : entries) {
        if (e.heard < from)
            lastBefore = &e;
    }
    if (lastBefore)
        out.entries.push_back(*lastBefore);
    for (const Entry& e : entries) {
        if (!(e.heard < from))
            out.entries.push_back(e);
    }
    return out;
}

QString SetLog::tracklistText(const std::optional<QDateTime>& start, bool numbered, bool withLoadedBy) const {
    const QDateTime reference = start.value_or(started);
    QStringList lines;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        QString line;
        if (numbered)
            line += twoDigits(qint64(i + 1)) + QStringLiteral("  ");
        line += u'[' + formatClockTime(std::max(0.0, secondsBetween(reference, e.heard))) + QStringLiteral("]  ");
        line += trackLine(e.artist, e.title);
        if (withLoadedBy && e.loadedBy && !e.loadedBy->isEmpty())
            line += QStringLiteral("  \u00b7 ") + *e.loadedBy;
        lines << line;
    }
    return lines.join(u'\n');
}

QString SetLog::cueSheet(const QString& fileName, const QString& title, const QString& performer,
                         const QDateTime& start) const {
    QStringList lines{QStringLiteral("REM CREATOR \"Marovelle\""), QStringLiteral("PERFORMER ") + cueQuoted(performer),
                      QStringLiteral("TITLE ") + cueQuoted(title),
                      QStringLiteral("FILE ") + cueQuoted(fileName) + u' ' + cueFileType(fileName)};
    double previous = 0;
    const size_t tracks = std::min<size_t>(entries.size(), 99);
    for (size_t i = 0; i < tracks; ++i) {
        const Entry& e = entries[i];
        double offset = 0;
        if (i > 0) {
            const double d = secondsBetween(start, e.heard);
            offset = d > previous ? d : previous + 1.0 / 75.0;
        }
        previous = offset;
        lines << QStringLiteral("  TRACK %1 AUDIO").arg(twoDigits(qint64(i + 1)));
        lines << QStringLiteral("    TITLE ") + cueQuoted(e.title);
        if (e.artist && !e.artist->isEmpty())
            lines << QStringLiteral("    PERFORMER ") + cueQuoted(*e.artist);
        const qint64 frames = qint64(std::floor(offset * 75.0));
        lines << QStringLiteral("    INDEX 01 %1:%2:%3")
                     .arg(twoDigits(frames / 4500), twoDigits((frames / 75) % 60), twoDigits(frames % 75));
    }
    return lines.join(u'\n') + u'\n';
}

QString formatClockTime(double seconds) {
    if (!coding::isFinite(seconds) || seconds < 0)
        seconds = 0;
    // Past any clock a set can run: the cast below stays defined.
    const qint64 s = qint64(std::min(std::floor(seconds), 1e15));
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(twoDigits((s / 60) % 60), twoDigits(s % 60));
    return twoDigits(s / 60) + u':' + twoDigits(s % 60);
}

}  // namespace marovelle
