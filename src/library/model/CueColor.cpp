#include "library/model/CueColor.h"

#include "text/TextLookup.h"
#include "library/model/Coding.h"

namespace marovelle {

std::optional<CueColor> CueColor::fromComponents(int red, int green, int blue) {
    const auto inRange = [](int c) { return c >= 0 && c <= 255; };
    if (!inRange(red) || !inRange(green) || !inRange(blue))
        return std::nullopt;
    return CueColor(red * 65536 + green * 256 + blue);
}

QString CueColor::label(Swatch swatch) {
    // "Pink", "Orange" and "Aqua" read the same in every interface language.
    switch (swatch) {
    case Swatch::pink: return QStringLiteral("Pink");
    case Swatch::red: return localizedText(QStringLiteral("Rot"));
    case Swatch::orange: return QStringLiteral("Orange");
    case Swatch::yellow: return localizedText(QStringLiteral("Gelb"));
    case Swatch::green: return localizedText(QStringLiteral("Grün"));
    case Swatch::aqua: return QStringLiteral("Aqua");
    case Swatch::blue: return localizedText(QStringLiteral("Blau"));
    case Swatch::purple: return localizedText(QStringLiteral("Lila"));
    }
    return {};
}

std::optional<CueColor::Swatch> CueColor::swatch() const {
    for (Swatch s : allSwatches) {
        if (swatchRGB(s) == rgb)
            return s;
    }
    return std::nullopt;
}

CueColor CueColor::fromJson(const QJsonValue& v) {
    return CueColor(int(coding::Coder<qint64>::decode(v) & 0xFFFFFF));
}

}  // namespace marovelle
