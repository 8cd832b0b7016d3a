#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace marovelle {

// Container and codec of converted files. The raw value doubles as the file extension.
struct AudioFormat {
    enum Value { mp3, m4a, opus, flac, wav };

    constexpr AudioFormat(Value v) : value(v) {}
    constexpr operator Value() const { return value; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Exact raw value only; "MP3" is no format.
    static std::optional<AudioFormat> fromRaw(const QString& raw);
    static constexpr std::array<Value, 5> all() { return {mp3, m4a, opus, flac, wav}; }

    QString description() const;  // in the interface language
    QString pickerLabel() const;   // "MP3", "OPUS", …
    // Whether the encoder may embed a cover picture.
    bool supportsCover() const;

    Value value;
};

inline size_t qHash(AudioFormat f, size_t seed = 0) noexcept { return qHash(f.rawValue(), seed); }

}  // namespace marovelle
