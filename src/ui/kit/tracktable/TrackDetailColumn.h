#pragma once

#include <QSet>
#include <QString>

#include <array>
#include <optional>

#include "library/model/Job.h"

namespace marovelle {

// An optional extra column of the track list. The declaration order is the order of
// choice when space is short, the order on screen and the order of the stored text.
class TrackDetailColumn {
public:
    enum Value { album, genre, added, plays, loudness };
    static constexpr std::array<Value, 5> allCases{album, genre, added, plays, loudness};
    static constexpr int count = 5;

    static QString rawValue(Value v);
    static std::optional<Value> fromRawValue(const QString& raw);  // exact, letter case matters
    static QString title(Value v);
    // Width of the column and the space it needs with the 12-point gap in front of it.
    static double width(Value v);
    static double spaceNeeded(Value v) { return width(v) + 12; }
    // The value a row shows; "–" when there is none.
    static QString text(Value v, const Job& job);

    // The members' raw values in declaration order, joined by ",".
    static QString encodeSet(const QSet<Value>& columns);
    // Pieces that are not exactly a raw value are ignored.
    static QSet<Value> decodeSet(const QString& text);
};

}  // namespace marovelle
