#include "library/playlists/TrackSort.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <cmath>
#include <variant>

#include "library/model/TextFolding.h"
#include "library/playlists/TrackQuery.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

const char* const rawValues[] = {"manual", "match", "added",    "lastPlayed", "title", "artist", "album",
                                 "genre",  "bpm",   "key",      "duration",   "loudness", "plays", "rating"};

int validKey(const Job& job) {
    if (!job.analysis || !job.analysis->key)
        return -1;
    const qint64 k = *job.analysis->key;
    return (k >= 0 && k < 24) ? int(k) : -1;
}

std::optional<double> analysisValue(const Job& job, std::optional<double> AudioAnalysis::*field) {
    if (!job.analysis)
        return std::nullopt;
    return (*job.analysis).*field;
}

struct Entry {
    size_t position;
    bool missing = false;
    double number = 0;
    double second = 0;  // rating: the play count
    std::optional<QCollatorSortKey> text;
};

// -1, 0, 1
template <class T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The input positions in their new order.
std::vector<size_t> ordered(std::vector<Entry>& entries, bool ascending) {
    std::ranges::stable_sort(entries, [ascending](const Entry& a, const Entry& b) {
        if (a.missing != b.missing)
            return !a.missing;
        if (a.missing)
            return false;
        int c = 0;
        if (a.text)
            c = a.text->compare(*b.text);
        else
            c = threeWay(a.number, b.number) != 0 ? threeWay(a.number, b.number) : threeWay(a.second, b.second);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<size_t> order;
    order.reserve(entries.size());
    for (const Entry& e : entries)
        order.push_back(e.position);
    return order;
}

template <class At>
std::vector<size_t> byMatch(size_t count, At&& at, bool ascending, double reference, std::optional<int> referenceKey) {
    std::vector<Entry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        const Job& job = at(i);
        Entry& e = entries[i];
        e.position = i;
        const auto b = analysisValue(job, &AudioAnalysis::bpm);
        if (!(reference > 0) || !b || !(*b > 0)) {
            e.missing = true;
            continue;
        }
        const double t = std::min({std::abs(*b / reference - 1), std::abs(2 * *b / reference - 1),
                                   std::abs(*b / (2 * reference) - 1)});
        const int k = validKey(job);
        const bool keyed = k >= 0 && referenceKey && *referenceKey >= 0 && *referenceKey < 24;
        const double keyTerm = keyed ? TrackQuery::camelotDistance(k, *referenceKey) / 2.0 : 0.5;
        e.number = t / 0.06 + keyTerm;
    }
    return ordered(entries, ascending);
}

template <class At>
std::vector<size_t> byKey(size_t count, At&& at, bool ascending, TrackSort::Value sortKey) {
    const QCollator& collator = TextFolding::listCollator();
    std::vector<Entry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        const Job& job = at(i);
        Entry& e = entries[i];
        e.position = i;
        auto setNumber = [&e](std::optional<double> v) {
            e.missing = !v;
            e.number = v.value_or(0);
        };
        auto setText = [&e, &collator](const std::optional<QString>& v) {
            e.missing = !v;
            if (v)
                e.text.emplace(collator.sortKey(*v));
        };
        switch (sortKey) {
        case TrackSort::added:
            setNumber(job.addedAt ? std::optional(job.addedAt->secondsSinceReferenceDate) : std::nullopt);
            break;
        case TrackSort::lastPlayed:
            setNumber(job.lastPlayedAt ? std::optional(job.lastPlayedAt->secondsSinceReferenceDate) : std::nullopt);
            break;
        case TrackSort::title:
            setText(job.title);
            break;
        case TrackSort::artist: {
            auto a = job.displayArtist();
            setText(a && !a->trimmed().isEmpty() ? a : std::nullopt);
            break;
        }
        case TrackSort::album:
            setText(job.displayAlbum());
            break;
        case TrackSort::genre:
            setText(job.displayGenre());
            break;
        case TrackSort::bpm:
            setNumber(analysisValue(job, &AudioAnalysis::bpm));
            break;
        case TrackSort::key: {
            const int k = validKey(job);
            // Camelot order: 1A, 1B, 2A, ... 12B.
            setNumber(k < 0 ? std::nullopt : std::optional(double(2 * TrackQuery::camelotNumber(k) + (k < 12 ? 1 : 0))));
            break;
        }
        case TrackSort::duration:
            setNumber(job.duration);
            break;
        case TrackSort::loudness:
            setNumber(analysisValue(job, &AudioAnalysis::loudness));
            break;
        case TrackSort::plays:
            setNumber(double(job.playCount.value_or(0)));
            break;
        case TrackSort::rating:
            setNumber(job.rating ? std::optional(double(*job.rating)) : std::nullopt);
            e.second = double(job.playCount.value_or(0));
            break;
        case TrackSort::manual:
        case TrackSort::match:
            break;
        }
    }
    return ordered(entries, ascending);
}

template <class Track, class Deref>
std::vector<Track> sortTracks(std::vector<Track> tracks, Deref deref, bool ascending, std::optional<double> referenceTempo,
                              std::optional<int> referenceKey, TrackSort::Value sortKey) {
    const auto at = [&tracks, &deref](size_t i) -> const Job& { return deref(tracks[i]); };
    if (sortKey == TrackSort::manual || tracks.empty())
        return tracks;
    if (sortKey == TrackSort::match && !referenceTempo)
        return tracks;
    const std::vector<size_t> order = sortKey == TrackSort::match
                                          ? byMatch(tracks.size(), at, ascending, *referenceTempo, referenceKey)
                                          : byKey(tracks.size(), at, ascending, sortKey);
    std::vector<Track> out;
    out.reserve(tracks.size());
    for (const size_t i : order)
        out.push_back(std::move(tracks[i]));
    return out;
}

}  // namespace

std::optional<TrackSort::Value> TrackSort::fromRawValue(const QString& raw) {
    for (const Value v : allCases) {
        if (raw == QLatin1StringView(rawValues[v]))
            return v;
    }
    return std::nullopt;
}

QString TrackSort::rawValue(Value v) { return QString::fromLatin1(rawValues[v]); }

bool TrackSort::ascendingByDefault(Value v) { return v != added && v != lastPlayed && v != plays && v != rating; }

QString TrackSort::titleOf(Value v) {
    switch (v) {
    case manual: return localizedText(QStringLiteral("Eigene Reihenfolge"));
    case match: return localizedText(QStringLiteral("Passt jetzt"));
    case added: return localizedText(QStringLiteral("Hinzugefügt"));
    case lastPlayed: return localizedText(QStringLiteral("Zuletzt gespielt"));
    case title: return localizedText(QStringLiteral("Titel"));
    case artist: return localizedText(QStringLiteral("Künstler:innen"));
    // The same word in every language.
    case album: return QStringLiteral("Album");
    case genre: return QStringLiteral("Genre");
    case bpm: return QStringLiteral("BPM");
    case key: return localizedText(QStringLiteral("Tonart (Camelot)"));
    case duration: return localizedText(QStringLiteral("Dauer"));
    case loudness: return localizedText(QStringLiteral("Lautheit"));
    case plays: return localizedText(QStringLiteral("Meistgehört"));
    case rating: return localizedText(QStringLiteral("Bewertung"));
    }
    return {};
}

std::vector<Job> TrackSort::sort(std::vector<Job> tracks, bool ascending, std::optional<double> referenceTempo,
                                 std::optional<int> referenceKey, Value sortKey) {
    const auto deref = [](const Job& j) -> const Job& { return j; };
    return sortTracks(std::move(tracks), deref, ascending, referenceTempo, referenceKey, sortKey);
}

std::vector<std::shared_ptr<const Job>> TrackSort::sort(std::vector<std::shared_ptr<const Job>> tracks, bool ascending,
                                                        std::optional<double> referenceTempo,
                                                        std::optional<int> referenceKey, Value sortKey) {
    const auto deref = [](const std::shared_ptr<const Job>& j) -> const Job& { return *j; };
    return sortTracks(std::move(tracks), deref, ascending, referenceTempo, referenceKey, sortKey);
}

}  // namespace marovelle
