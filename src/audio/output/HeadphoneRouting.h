#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace marovelle {

// Where the DJ's headphone (cue) signal goes, and what the master does while a cue path exists.
enum class HeadphoneRouting : std::uint8_t {
    off,
    device,
    channels,
    split,
};

inline constexpr std::array<HeadphoneRouting, 4> kAllHeadphoneRoutings{
    HeadphoneRouting::off, HeadphoneRouting::device, HeadphoneRouting::channels, HeadphoneRouting::split};

QString rawValue(HeadphoneRouting routing);
// Exact, case-sensitive; anything else gives nothing.
std::optional<HeadphoneRouting> headphoneRoutingFromRaw(const QString& raw);
// The stored form: a missing or unknown value reads as off.
HeadphoneRouting headphoneRoutingOrOff(const std::optional<QString>& raw);
QString title(HeadphoneRouting routing);
QString detail(HeadphoneRouting routing);
// The headphones have an output of their own (second device or own channel pair), hence their own
// render format; in split they share the master's stereo pair.
inline bool hasOwnOutput(HeadphoneRouting routing) {
    return routing == HeadphoneRouting::device || routing == HeadphoneRouting::channels;
}

} // namespace marovelle
