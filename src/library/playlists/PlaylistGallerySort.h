#pragma once

#include <QString>

#include <array>
#include <optional>

#include "library/model/UserPlaylist.h"

namespace marovelle {

// The orders the playlist gallery offers.
struct PlaylistGallerySort {
    enum Value { recent, modified, name, count };

    static constexpr std::array<Value, 4> allCases() { return {recent, modified, name, count}; }
    // The user default that keeps the choice.
    static QString defaultsKey() { return QStringLiteral("playlistGallerySort"); }
    static constexpr Value defaultValue = recent;

    static QString rawValue(Value v);
    static std::optional<Value> fromRaw(const QString& raw);
    // A stored text that names no order gives the default.
    static Value fromStored(const QString& raw) { return fromRaw(raw).value_or(defaultValue); }
    static QString title(Value v);

    // Total: ties fall back to the later creation, then to the id text.
    static bool areInIncreasingOrder(const UserPlaylist& a, const UserPlaylist& b, Value order);
};

}  // namespace marovelle
