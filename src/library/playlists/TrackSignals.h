#pragma once

#include <QColor>
#include <QString>

#include <optional>

#include "library/model/Date.h"
#include "library/model/Job.h"

namespace marovelle {

// The personal signals of one track at one moment, and the preference they add up to.
struct TrackSignals {
    std::optional<int> rating;  // 1…6
    int plays = 0;
    int skips = 0;
    std::optional<Date> lastPlayed;
    std::optional<Date> ratedAt;
    std::optional<Date> addedAt;
    Date now;

    static constexpr int minRating = 1;
    static constexpr int maxRating = 6;

    static TrackSignals fromJob(const Job& job, Date now);

    // -1…1: the rating's base weighs three times the play bias.
    double score() const;

    // The vocabulary of the six rating levels; callers pass 1…6.
    static QString ratingLabel(int level);
    static QString ratingDescription(int level);
    static QColor ratingColor(int level, bool dark);

    bool operator==(const TrackSignals&) const = default;
};

}  // namespace marovelle
