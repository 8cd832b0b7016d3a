#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/audio/AudioHardware.h"

namespace marovelle {

// The output device's I/O buffer as a DJ setting: shorter answers the jog wheel faster,
// longer survives load.
namespace AudioReserve {

class Choice {
public:
    enum Value { automatic, low, balanced, safe };

    constexpr Choice(Value value = automatic) : value_(value) {}

    // In the order offered to the user.
    static QList<Choice> allCases();
    static std::optional<Choice> fromRaw(const QString& raw);

    QString rawValue() const;
    QString label() const;
    QString detail() const;
    // Nothing for `automatic`: the device's own size or the remembered automatic reserve.
    std::optional<std::uint32_t> frames() const;

    constexpr Value value() const { return value_; }
    constexpr bool operator==(const Choice&) const = default;

private:
    Value value_;
};

// Smallest and largest buffer the device takes; nothing when unreadable or inconsistent.
std::optional<std::pair<std::uint32_t, std::uint32_t>> frameRange(std::uint32_t device, AudioHardware& hardware);
// Sets the buffer, clamped to the device's range; the size now in effect, or nothing.
std::optional<std::uint32_t> apply(std::uint32_t frames, std::uint32_t device, AudioHardware& hardware);

// "256 Frames · 5,3 ms"
QString framesLabel(std::uint32_t frames, double sampleRate);
// "48", "44,1": the rate in kHz without unit.
QString sampleRateText(double rate);

// The reserve to remember after repeated dropouts: twice the current buffer, when that
// stays within 2048 frames and the device's maximum.
std::optional<std::uint32_t> automaticRaise(std::uint32_t currentFrames, std::uint32_t deviceMaximum);
inline constexpr std::uint32_t automaticRaiseLimit = 2048;

}  // namespace AudioReserve

}  // namespace marovelle
