#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

namespace marovelle {

// The colour of a hot cue or memory cue as 0xRRGGBB (sRGB). Stored as a bare integer.
struct CueColor {
    // The colours the colour menus offer, in menu order.
    enum class Swatch { pink, red, orange, yellow, green, aqua, blue, purple };

    int rgb = 0;

    constexpr CueColor() = default;
    constexpr explicit CueColor(int rgb) : rgb(rgb) {}
    constexpr CueColor(Swatch swatch) : rgb(swatchRGB(swatch)) {}

    // Nothing when a component lies outside 0…255.
    static std::optional<CueColor> fromComponents(int red, int green, int blue);

    static constexpr std::array<Swatch, 8> allSwatches{Swatch::pink,  Swatch::red,  Swatch::orange, Swatch::yellow,
                                                       Swatch::green, Swatch::aqua, Swatch::blue,   Swatch::purple};
    static constexpr int swatchRGB(Swatch swatch) {
        switch (swatch) {
        case Swatch::pink: return 0xDE44CF;
        case Swatch::red: return 0xE62828;
        case Swatch::orange: return 0xE0641B;
        case Swatch::yellow: return 0xC3AF04;
        case Swatch::green: return 0x28E214;
        case Swatch::aqua: return 0x00E0FF;
        case Swatch::blue: return 0x305AFF;
        case Swatch::purple: return 0xB432FF;
        }
        return 0;
    }
    // The name in the colour menu, in the interface language.
    static QString label(Swatch swatch);
    // The swatch with exactly this colour, if any.
    std::optional<Swatch> swatch() const;

    // Reading keeps only the low 24 bits of the integer (−1 reads as 0xFFFFFF).
    static CueColor fromJson(const QJsonValue& v);
    QJsonValue toJson() const { return rgb; }
    bool operator==(const CueColor&) const = default;
};

inline size_t qHash(const CueColor& color, size_t seed = 0) noexcept { return ::qHash(color.rgb, seed); }

}  // namespace marovelle

template <>
struct std::hash<marovelle::CueColor> {
    size_t operator()(const marovelle::CueColor& color) const noexcept { return std::hash<int>()(color.rgb); }
};
