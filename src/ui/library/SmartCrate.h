#pragma once

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "audio/player/Player.h"
#include "library/model/Date.h"
#include "library/model/Job.h"

namespace marovelle {

// The built-in smart crates: ready-made views on the library that need no setup.
// Raw values are the case names.
class SmartCrate {
public:
    enum Value { recent, lastPlayed, mostPlayed, neverPlayed, topRated, unrated, forgotten,
                 warmup, house, peak, harmonic, missing };

    static constexpr std::array<Value, 12> allCases{recent, lastPlayed, mostPlayed, neverPlayed, topRated, unrated,
                                                    forgotten, warmup, house, peak, harmonic, missing};

    static QString rawValue(Value v);
    // Exact comparison: any other text is no crate.
    static std::optional<Value> fromRawValue(const QString& raw);
    // Also names the player queue when a crate is played.
    static QString title(Value v);
    static QString symbol(Value v);

    // The crate's tracks in its order; `tracks` in library order, `current` the player's
    // track (the reference of `harmonic`).
    static std::vector<Job> tracks(const std::vector<Job>& tracks, const std::optional<Player::Track>& current,
                                   Value crate, Date now = Date::now());
    // All twelve counts in one pass; a crate without tracks has no entry.
    static std::map<Value, int> counts(const std::vector<Job>& tracks, const std::optional<Player::Track>& current,
                                       Date now = Date::now());
};

}  // namespace marovelle
