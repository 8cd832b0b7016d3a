#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "library/model/Job.h"

namespace marovelle {

// The sort key of every track list; stored and sent as its raw value (the case name).
// It lives beside the smart playlists because they sort in the library layer; the
// views' titles and symbols of the keys belong to the library table.
class TrackSort {
public:
    enum Value { manual, match, added, lastPlayed, title, artist, album, genre, bpm, key, duration, loudness, plays, rating };

    static constexpr std::array<Value, 14> allCases{manual, match, added, lastPlayed, title, artist, album,
                                                    genre,  bpm,   key,   duration,   loudness, plays, rating};

    // Exact comparison with the raw values: letter case matters, nothing is trimmed.
    static std::optional<Value> fromRawValue(const QString& raw);
    static QString rawValue(Value v);
    // false for added, lastPlayed, plays and rating.
    static bool ascendingByDefault(Value v);
    // The key's name in menus, headers and tooltips.
    static QString titleOf(Value v);

    // The same tracks ordered by the key. Missing values go last in both directions, the
    // direction reverses only present values, and ties keep the input order. The reference
    // tempo and key count only for `match`; without a tempo it keeps the input order.
    static std::vector<Job> sort(std::vector<Job> tracks, bool ascending, std::optional<double> referenceTempo,
                                 std::optional<int> referenceKey, Value key);
    // The same for tracks that are shared rather than copied (the smart-playlist index).
    static std::vector<std::shared_ptr<const Job>> sort(std::vector<std::shared_ptr<const Job>> tracks, bool ascending,
                                                        std::optional<double> referenceTempo,
                                                        std::optional<int> referenceKey, Value key);
};

}  // namespace marovelle
