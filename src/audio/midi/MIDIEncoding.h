#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace marovelle {

// How a profile control's messages carry its value. Stored in profiles by case name.
enum class MIDIEncoding : std::uint8_t {
    absolute7,
    absolute14,
    pitchBend14,
    relativeOffset,
    relativeTwos,
    relativeSigned,
    relativeAuto,
    button,
};

namespace midiencoding {

QString rawValue(MIDIEncoding e);
std::optional<MIDIEncoding> fromRawValue(const QString& raw);

inline bool isAbsolute(MIDIEncoding e) { return e <= MIDIEncoding::pitchBend14; }
inline bool isRelative(MIDIEncoding e) { return e >= MIDIEncoding::relativeOffset && e <= MIDIEncoding::relativeAuto; }

inline double position7(std::uint8_t data2) { return data2 / 127.0; }
inline double position14(int value) { return value / 16383.0; }
inline double pitchBend(std::uint8_t data1, std::uint8_t data2) { return position14((data2 << 7) | data1); }

// The signed step of a relative message; 0 for every other encoding (auto is resolved first).
inline double step(std::uint8_t data2, MIDIEncoding e) {
    switch (e) {
    case MIDIEncoding::relativeOffset: return double(int(data2) - 64);
    case MIDIEncoding::relativeTwos: return data2 < 64 ? double(data2) : double(int(data2) - 128);
    case MIDIEncoding::relativeSigned: return (data2 & 0x40) ? -double(data2 & 0x3F) : double(data2 & 0x3F);
    default: return 0;
    }
}

// Auto-detection of a wheel's convention from one value: true offset, false two's complement,
// nothing when the value says neither.
inline std::optional<bool> detectedOffsetStyle(std::uint8_t data2) {
    if (data2 >= 40 && data2 <= 88)
        return true;
    if (data2 <= 24 || data2 >= 104)
        return false;
    return std::nullopt;
}

// The controller number of a 14-bit control's low half; above 127 no message can carry it.
inline int lowHalfNumber(std::uint8_t number, std::optional<std::uint8_t> lsb) {
    return lsb ? int(*lsb) : (number + 32) & 0xFF;
}

}  // namespace midiencoding

// High halves of 14-bit controls waiting for their low half, by channel and controller number.
// A flat table, so pairing never allocates.
class MIDIWideValues {
public:
    MIDIWideValues() { clear(); }

    // Stores a new high half; returns the one that was pending, shifted into place.
    std::optional<std::uint16_t> storeHigh(std::uint8_t channel, std::uint8_t number, std::uint8_t high) {
        std::int16_t& slot = m_pending[index(channel, number)];
        const std::int16_t previous = slot;
        slot = high;
        if (previous < 0)
            return std::nullopt;
        return std::uint16_t(previous << 7);
    }
    std::optional<std::uint8_t> takeHigh(std::uint8_t channel, std::uint8_t number) {
        std::int16_t& slot = m_pending[index(channel, number)];
        if (slot < 0)
            return std::nullopt;
        const auto high = std::uint8_t(slot);
        slot = -1;
        return high;
    }
    void clear() {
        for (auto& s : m_pending)
            s = -1;
    }

private:
    static std::size_t index(std::uint8_t channel, std::uint8_t number) { return std::size_t(channel & 0x0F) << 8 | number; }
    std::int16_t m_pending[16 * 256];
};

}  // namespace marovelle
