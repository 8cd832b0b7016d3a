#include "audio/deck/DJFXPreset.h"

namespace marovelle {

namespace {

struct Row {
    DJFXPreset preset;
    const char* name;
    double beats;
    std::optional<BeatEffects::Kind> kind;
};

using K = BeatEffects::Kind;
constexpr std::array<Row, 13> rows{{{DJFXPreset::cleanEcho, "cleanEcho", 0.5, std::nullopt},
                                    {DJFXPreset::pingPong, "pingPong", 0.5, std::nullopt},
                                    {DJFXPreset::lowCut, "lowCut", 0.5, std::nullopt},
                                    {DJFXPreset::dub, "dub", 0.5, std::nullopt},
                                    {DJFXPreset::room, "room", 4, std::nullopt},
                                    {DJFXPreset::hall, "hall", 4, std::nullopt},
                                    {DJFXPreset::chorus, "chorus", 8, K::chorus},
                                    {DJFXPreset::tremolo, "tremolo", 1, K::tremolo},
                                    {DJFXPreset::autopan, "autopan", 4, K::autopan},
                                    {DJFXPreset::flanger, "flanger", 4, K::flanger},
                                    {DJFXPreset::phaser, "phaser", 8, K::phaser},
                                    {DJFXPreset::gate, "gate", 0.5, K::gate},
                                    {DJFXPreset::crush, "crush", 4, K::crush}}};

const Row& row(DJFXPreset preset) { return rows[static_cast<std::size_t>(preset)]; }

}  // namespace

QString rawValue(DJFXPreset preset) { return QString::fromLatin1(row(preset).name); }

std::optional<DJFXPreset> fxPresetFromRaw(const QString& raw) {
    for (const Row& r : rows)
        if (raw == QLatin1StringView(r.name))
            return r.preset;
    return std::nullopt;
}

double presetBeats(DJFXPreset preset) { return row(preset).beats; }

std::optional<BeatEffects::Kind> motionKind(DJFXPreset preset) { return row(preset).kind; }

}  // namespace marovelle
