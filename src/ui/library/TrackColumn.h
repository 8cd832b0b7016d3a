#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace marovelle {

// An optional column of the library's track table; stored as its raw name (the case name).
class TrackColumn {
public:
    enum Value { artist, album, genre, bpm, key, rating, duration, added, plays, loudness };

    static constexpr std::array<Value, 10> allCases{artist, album, genre, bpm, key, rating, duration, added, plays, loudness};

    static QString rawValue(Value v) {
        static const std::array<const char16_t*, 10> names{u"artist",   u"album", u"genre", u"bpm",   u"key",
                                                           u"rating",   u"duration", u"added", u"plays", u"loudness"};
        return QString::fromUtf16(names[size_t(v)]);
    }
    // Exact comparison: letter case matters.
    static std::optional<Value> fromRawValue(const QString& raw) {
        for (Value v : allCases)
            if (rawValue(v) == raw)
                return v;
        return std::nullopt;
    }

    // A set is stored as the raw names of its members in declaration order, joined by ",".
    static QString encodeSet(const QSet<Value>& columns) {
        QStringList names;
        for (Value v : allCases)
            if (columns.contains(v))
                names << rawValue(v);
        return names.join(u',');
    }
    // Pieces that name no column (empty ones included) are skipped.
    static QSet<Value> decodeSet(const QString& text) {
        QSet<Value> columns;
        for (const QString& piece : text.split(u','))
            if (auto v = fromRawValue(piece))
                columns.insert(*v);
        return columns;
    }
};

}  // namespace marovelle
