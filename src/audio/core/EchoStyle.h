#pragma once

#include <array>
#include <optional>

namespace marovelle {

// Character of a deck's echo; stored and sent as its raw value.
enum class EchoStyle : int { clean = 0, pingPong = 1, lowCut = 2, dub = 3 };

inline constexpr std::array<EchoStyle, 4> allEchoStyles{EchoStyle::clean, EchoStyle::pingPong, EchoStyle::lowCut,
                                                        EchoStyle::dub};

inline std::optional<EchoStyle> echoStyleFromRaw(int raw) {
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<EchoStyle>(raw);
}

} // namespace marovelle
