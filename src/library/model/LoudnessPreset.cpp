#include "library/model/LoudnessPreset.h"

#include <cmath>

#include "text/TextLookup.h"

namespace marovelle {

const std::vector<LoudnessPreset>& LoudnessPreset::all() {
    // Brand-like labels stay as they are in every language; only "Ruhig" is translated.
    static const std::vector<LoudnessPreset> presets{
        {QStringLiteral("club"), QStringLiteral("Club"), -8.0,
         localizedText(QStringLiteral("Sehr laut, wie moderne Club-Master"))},
        {QStringLiteral("dj"), QStringLiteral("DJ"), -11.0,
         localizedText(QStringLiteral("Kräftig mit Reserve für Mixer und Limiter"))},
        {QStringLiteral("streaming"), QStringLiteral("Streaming"), -14.0,
         localizedText(QStringLiteral("Pegel von Spotify und Apple Music"))},
        {QStringLiteral("calm"), localizedText(QStringLiteral("Ruhig")), -18.0,
         localizedText(QStringLiteral("Viel Dynamik, etwa für Lounge und Podcast"))},
    };
    return presets;
}

std::optional<LoudnessPreset> LoudnessPreset::matching(double lufs) {
    for (const LoudnessPreset& p : all()) {
        if (std::fabs(p.value - lufs) < 0.01)
            return p;
    }
    return std::nullopt;
}

}  // namespace marovelle
