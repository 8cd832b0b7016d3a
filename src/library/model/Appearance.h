#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace marovelle {

// The look chosen in the settings; `system` follows the desktop's light or dark setting.
struct Appearance {
    enum Value { system, light, dark };

    constexpr Appearance(Value v) : value(v) {}
    constexpr operator Value() const { return value; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    static std::optional<Appearance> fromRaw(const QString& raw);
    static constexpr std::array<Value, 3> all() { return {system, light, dark}; }

    Value value;
};

inline size_t qHash(Appearance a, size_t seed = 0) noexcept { return qHash(a.rawValue(), seed); }

}  // namespace marovelle
