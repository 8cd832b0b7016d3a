#pragma once

#include <QString>

#include <array>
#include <optional>

#include "audio/core/BeatEffects.h"

namespace marovelle {

// The named effect presets of a deck: four echoes, two rooms and seven beat effects.
enum class DJFXPreset { cleanEcho, pingPong, lowCut, dub, room, hall, chorus, tremolo, autopan, flanger, phaser, gate, crush };

inline constexpr std::array<DJFXPreset, 13> allFXPresets{
    DJFXPreset::cleanEcho, DJFXPreset::pingPong, DJFXPreset::lowCut,  DJFXPreset::dub,     DJFXPreset::room,
    DJFXPreset::hall,      DJFXPreset::chorus,   DJFXPreset::tremolo, DJFXPreset::autopan, DJFXPreset::flanger,
    DJFXPreset::phaser,    DJFXPreset::gate,     DJFXPreset::crush};

// The preset's name, which is also its raw value.
QString rawValue(DJFXPreset preset);
std::optional<DJFXPreset> fxPresetFromRaw(const QString& raw);
// The beats the preset's effect runs over.
double presetBeats(DJFXPreset preset);
// The beat effect of the same name; none for the echoes and rooms.
std::optional<BeatEffects::Kind> motionKind(DJFXPreset preset);

}  // namespace marovelle
