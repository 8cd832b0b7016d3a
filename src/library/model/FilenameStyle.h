#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace marovelle {

// How the encoder names an output file: the title, or "artist - title".
struct FilenameStyle {
    enum Value { title, artistTitle };

    constexpr FilenameStyle(Value v) : value(v) {}
    constexpr operator Value() const { return value; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    static std::optional<FilenameStyle> fromRaw(const QString& raw);
    static constexpr std::array<Value, 2> all() { return {title, artistTitle}; }

    Value value;
};

inline size_t qHash(FilenameStyle s, size_t seed = 0) noexcept { return qHash(s.rawValue(), seed); }

}  // namespace marovelle
