#include "library/playlists/TrackSignals.h"

#include <algorithm>
#include <array>

#include "text/TextLookup.h"

namespace marovelle {

namespace {

struct Level {
    QString word;
    QString description;
    double base;
};

const Level& level(int n) {
    static const std::array<Level, 6> levels{{
        {MV_TEXT("Aussortiert"), MV_TEXT("Kommt nicht mehr in ein Set"), -1.0},
        {MV_TEXT("Füller"), MV_TEXT("Notfalls, wenn nichts Besseres da ist"), -0.5},
        {MV_TEXT("Solide"), MV_TEXT("Läuft, trägt aber keinen Abend"), 0.1},
        {MV_TEXT("Stark"), MV_TEXT("Gern gespielt, funktioniert fast überall"), 0.45},
        {MV_TEXT("Floorfiller"), MV_TEXT("Holt den Floor, wenn es zählt"), 0.75},
        {MV_TEXT("Waffe"), MV_TEXT("Deine Waffe für den Höhepunkt"), 1.0},
    }};
    return levels[size_t(std::clamp(n, TrackSignals::minRating, TrackSignals::maxRating) - 1)];
}

}  // namespace

TrackSignals TrackSignals::fromJob(const Job& job, Date now) {
    TrackSignals s;
    if (job.rating && *job.rating >= minRating && *job.rating <= maxRating)
        s.rating = job.rating;
    s.plays = std::max(job.playCount.value_or(0), 0);
    s.skips = std::max(job.skipCount.value_or(0), 0);
    s.lastPlayed = job.lastPlayedAt;
    s.ratedAt = job.ratedAt;
    s.addedAt = job.addedAt;
    s.now = now;
    return s;
}

double TrackSignals::score() const {
    const double events = double(plays) + double(skips);
    const double bias = events > 0 ? (double(plays) - double(skips)) * 0.6 / (events + 3) : 0;
    if (!rating)
        return bias;
    return std::clamp(level(*rating).base * 0.75 + bias * 0.25, -1.0, 1.0);
}

QString TrackSignals::ratingLabel(int n) {
    return localizedText(level(n).word);
}

QString TrackSignals::ratingDescription(int n) {
    return localizedText(level(n).description);
}

QColor TrackSignals::ratingColor(int n, bool dark) {
    switch (std::clamp(n, minRating, maxRating)) {
    case 1:  // the secondary label grey
        return dark ? QColor::fromRgbF(1, 1, 1, 0.55f) : QColor::fromRgbF(0, 0, 0, 0.5f);
    case 2:
        return QColor::fromRgbF(0.38f, 0.64f, 0.82f, 0.75f);
    case 3:
        return dark ? QColor::fromRgbF(0.36f, 0.72f, 0.98f) : QColor::fromRgbF(0.05f, 0.40f, 0.70f);
    case 4:
        return dark ? QColor::fromRgbF(0.22f, 0.76f, 0.60f) : QColor::fromRgbF(0.03f, 0.45f, 0.34f);
    case 5:
        return dark ? QColor::fromRgbF(0.89f, 0.61f, 0.28f) : QColor::fromRgbF(0.60f, 0.36f, 0.00f);
    default:
        return QColor::fromRgbF(1.0f, 0.56f, 0.14f);
    }
}

}  // namespace marovelle
