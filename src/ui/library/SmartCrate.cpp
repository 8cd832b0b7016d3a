#include "ui/library/SmartCrate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/TextLookup.h"
#include "audio/engine/companions/MusicalKey.h"
#include "library/playlists/TrackSort.h"

namespace marovelle {

namespace {

bool isLibraryTrack(const Job& j) { return j.state.kind == Job::State::done && j.outputPath.has_value(); }

std::optional<double> tempoOf(const Job& j) {
    if (!j.analysis)
        return std::nullopt;
    return j.analysis->bpm;
}

bool validKey(std::optional<qint64> key) { return key && *key >= 0 && *key < 24; }

bool playedAtLeast60DaysAgo(const Job& j, Date now) {
    if (!j.lastPlayedAt)
        return false;
    const double days = (now.secondsSinceReferenceDate - j.lastPlayedAt->secondsSinceReferenceDate) / 86400.0;
    return std::isfinite(days) && days >= 60;
}

bool forgottenWhenRated(const Job& j, Date now) { return !j.lastPlayedAt || playedAtLeast60DaysAgo(j, now); }

// Tracks that mix with the one playing: tempo within 6 % (half and double time count),
// and with a reference key a harmonic distance of at most 1.
class HarmonicMatch {
public:
    HarmonicMatch(const std::optional<Player::Track>& current) {
        if (!current || !current->analysis || !current->analysis->bpm)
            return;
        const double r = *current->analysis->bpm;
        // A reference of 0 has no tempo to match against.
        if (!std::isfinite(r) || r <= 0)
            return;
        m_reference = r;
        m_currentID = current->id;
        if (validKey(current->analysis->key))
            m_key = int(*current->analysis->key);
    }

    bool active() const { return m_reference.has_value(); }

    bool matches(const Job& j) const {
        if (!m_reference || j.id == m_currentID)
            return false;
        const auto b = tempoOf(j);
        if (!b)
            return false;
        const double r = *m_reference;
        const double distance =
            std::min({std::abs(*b / r - 1), std::abs(2 * *b / r - 1), std::abs(*b / (2 * r) - 1)});
        if (!(distance <= 0.06))
            return false;
        if (!m_key)
            return true;
        const auto key = j.analysis->key;
        return validKey(key) && MusicalKey::camelotDistance(*m_key, int(*key)) <= 1;
    }

private:
    std::optional<double> m_reference;
    std::optional<int> m_key;
    QUuid m_currentID;
};

template <class Less>
std::vector<Job> stableSorted(std::vector<Job> v, Less less) {
    std::ranges::stable_sort(v, less);
    return v;
}

}  // namespace

QString SmartCrate::rawValue(Value v) {
    switch (v) {
        case recent: return QStringLiteral("recent");
        case lastPlayed: return QStringLiteral("lastPlayed");
        case mostPlayed: return QStringLiteral("mostPlayed");
        case neverPlayed: return QStringLiteral("neverPlayed");
        case topRated: return QStringLiteral("topRated");
        case unrated: return QStringLiteral("unrated");
        case forgotten: return QStringLiteral("forgotten");
        case warmup: return QStringLiteral("warmup");
        case house: return QStringLiteral("house");
        case peak: return QStringLiteral("peak");
        case harmonic: return QStringLiteral("harmonic");
        case missing: return QStringLiteral("missing");
    }
    return {};
}

std::optional<SmartCrate::Value> SmartCrate::fromRawValue(const QString& raw) {
    for (Value v : allCases)
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

QString SmartCrate::title(Value v) {
    switch (v) {
        case recent: return localizedText(QStringLiteral("Zuletzt hinzugefügt"));
        case lastPlayed: return localizedText(QStringLiteral("Zuletzt gespielt"));
        case mostPlayed: return localizedText(QStringLiteral("Meistgespielt"));
        case neverPlayed: return localizedText(QStringLiteral("Noch nie gehört"));
        case topRated: return localizedText(QStringLiteral("Deine Waffen · ab 5 Platten"));
        case unrated: return localizedText(QStringLiteral("Bewertung offen"));
        case forgotten: return localizedText(QStringLiteral("Vergessene Perlen"));
        case warmup: return localizedText(QStringLiteral("Warm-up · unter 118 BPM"));
        case house: return QStringLiteral("House · 118–128 BPM");  // the same in every language
        case peak: return localizedText(QStringLiteral("Peak-Time · ab 128 BPM"));
        case harmonic: return localizedText(QStringLiteral("Passt zum laufenden Titel"));
        case missing: return localizedText(QStringLiteral("Fehlende Dateien"));
    }
    return {};
}

QString SmartCrate::symbol(Value v) {
    switch (v) {
        case recent: return QStringLiteral("sparkles");
        case lastPlayed: return QStringLiteral("clock.arrow.circlepath");
        case mostPlayed: return QStringLiteral("flame");
        case neverPlayed: return QStringLiteral("eye.slash");
        case topRated: return QStringLiteral("record.circle.fill");
        case unrated: return QStringLiteral("record.circle");
        case forgotten: return QStringLiteral("sparkle.magnifyingglass");
        case warmup: return QStringLiteral("sunrise");
        case house: return QStringLiteral("house");
        case peak: return QStringLiteral("bolt");
        case harmonic: return QStringLiteral("wand.and.stars");
        case missing: return QStringLiteral("doc.questionmark");
    }
    return {};
}

std::vector<Job> SmartCrate::tracks(const std::vector<Job>& all, const std::optional<Player::Track>& current,
                                    Value crate, Date now) {
    if (crate == missing) {
        std::vector<Job> out;
        for (const Job& j : all)
            if (j.state.kind == Job::State::done && j.fileMissing)
                out.push_back(j);
        return out;
    }

    const HarmonicMatch harmonicMatch(current);
    const auto plays = [](const Job& j) { return j.playCount.value_or(0); };
    const auto belongs = [&](const Job& j) {
        const auto tempo = tempoOf(j);
        switch (crate) {
            case recent: return true;
            case lastPlayed: return j.lastPlayedAt.has_value();
            case mostPlayed: return plays(j) >= 1;
            case neverPlayed: return plays(j) == 0;
            case topRated: return j.rating && *j.rating >= 5;
            case unrated: return !j.rating && plays(j) > 0;
            case forgotten:
                return j.rating && *j.rating >= 5 && *j.rating <= 6 && forgottenWhenRated(j, now);
            case warmup: return tempo && *tempo > 0 && *tempo < 118;
            case house: return tempo && *tempo >= 118 && *tempo < 128;
            case peak: return tempo && *tempo >= 128;
            case harmonic: return harmonicMatch.matches(j);
            case missing: break;
        }
        return false;
    };

    std::vector<Job> selected;
    for (const Job& j : all)
        if (isLibraryTrack(j) && belongs(j))
            selected.push_back(j);

    switch (crate) {
        case recent: return TrackSort::sort(std::move(selected), false, std::nullopt, std::nullopt, TrackSort::added);
        case lastPlayed:
            return TrackSort::sort(std::move(selected), false, std::nullopt, std::nullopt, TrackSort::lastPlayed);
        case mostPlayed:
        case unrated:
            return stableSorted(std::move(selected), [&](const Job& a, const Job& b) { return plays(a) > plays(b); });
        case topRated:
            return stableSorted(std::move(selected), [&](const Job& a, const Job& b) {
                if (*a.rating != *b.rating)
                    return *a.rating > *b.rating;
                return plays(a) > plays(b);
            });
        case forgotten:
            return stableSorted(std::move(selected), [](const Job& a, const Job& b) {
                // Never played counts as played at the earliest possible date.
                const double lowest = std::numeric_limits<double>::lowest();
                const double pa = a.lastPlayedAt ? a.lastPlayedAt->secondsSinceReferenceDate : lowest;
                const double pb = b.lastPlayedAt ? b.lastPlayedAt->secondsSinceReferenceDate : lowest;
                return pa < pb;
            });
        default: return selected;
    }
}

std::map<SmartCrate::Value, int> SmartCrate::counts(const std::vector<Job>& all,
                                                    const std::optional<Player::Track>& current, Date now) {
    const HarmonicMatch harmonicMatch(current);
    std::array<int, allCases.size()> n{};
    for (const Job& j : all) {
        if (j.state.kind != Job::State::done)
            continue;
        if (j.fileMissing)
            ++n[missing];
        if (!j.outputPath)
            continue;
        ++n[recent];
        if (j.lastPlayedAt)
            ++n[lastPlayed];
        const int plays = j.playCount.value_or(0);
        ++n[plays < 1 ? neverPlayed : mostPlayed];
        const bool rated = j.rating && *j.rating >= 1 && *j.rating <= 6;
        if (rated) {
            if (*j.rating >= 5) {
                ++n[topRated];
                if (forgottenWhenRated(j, now))
                    ++n[forgotten];
            }
        } else if (plays > 0) {
            ++n[unrated];
        }
        if (const auto tempo = tempoOf(j)) {
            if (*tempo > 0 && *tempo < 118)
                ++n[warmup];
            else if (*tempo >= 118 && *tempo < 128)
                ++n[house];
            else if (*tempo >= 128)
                ++n[peak];
        }
        if (harmonicMatch.active() && harmonicMatch.matches(j))
            ++n[harmonic];
    }
    std::map<Value, int> result;
    for (Value v : allCases)
        if (n[v] > 0)
            result[v] = n[v];
    return result;
}

}  // namespace marovelle
