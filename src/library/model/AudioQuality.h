#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace marovelle {

// The encoder's quality step. FLAC and WAV ignore it.
struct AudioQuality {
    enum Value { best, k320, k256, k192, k128 };

    constexpr AudioQuality(Value v) : value(v) {}
    constexpr operator Value() const { return value; }

    QString rawValue() const;  // "0", "320K", …
    QString id() const { return rawValue(); }
    // Exact raw value only; "320k" is no quality.
    static std::optional<AudioQuality> fromRaw(const QString& raw);
    static constexpr std::array<Value, 5> all() { return {best, k320, k256, k192, k128}; }

    Value value;
};

inline size_t qHash(AudioQuality q, size_t seed = 0) noexcept { return qHash(q.rawValue(), seed); }

}  // namespace marovelle
