#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "audio/core/Side.h"

namespace marovelle {

// Everything a controller or a learned binding can drive or light. The raw value is the case
// name; profiles, stored bindings and statistics persist it, so the order and the names are a
// file format.
#define MAROVELLE_DJ_CONTROLS(X)                                                                                      \
    X(playA) X(cueA) X(syncA) X(keyLockA) X(pitchA) X(volumeA) X(trimA) X(eqHighA) X(eqMidA) X(eqLowA) X(filterA)      \
    X(echoA) X(jogA) X(jogTouchA) X(headphoneA) X(hotCue1A) X(hotCue2A) X(hotCue3A) X(hotCue4A) X(loop4A)              \
    X(loopHalfA) X(loopDoubleA) X(loopInA) X(loopOutA) X(censorA) X(beatJumpBackA) X(beatJumpForwardA) X(playB)        \
    X(cueB) X(syncB) X(keyLockB) X(pitchB) X(volumeB) X(trimB) X(eqHighB) X(eqMidB) X(eqLowB) X(filterB) X(echoB)      \
    X(jogB) X(jogTouchB) X(headphoneB) X(hotCue1B) X(hotCue2B) X(hotCue3B) X(hotCue4B) X(loop4B) X(loopHalfB)          \
    X(loopDoubleB) X(loopInB) X(loopOutB) X(censorB) X(beatJumpBackB) X(beatJumpForwardB) X(stemModeA) X(stemModeB)   \
    X(stemLowerA) X(stemLowerB) X(stemVocalsA) X(stemDrumsA) X(stemBassA) X(stemMusicA) X(stemAcapellaA)               \
    X(stemInstrumentalA) X(stemResetA) X(stemVocalsB) X(stemDrumsB) X(stemBassB) X(stemMusicB) X(stemAcapellaB)        \
    X(stemInstrumentalB) X(stemResetB) X(crossfader) X(master) X(cueMix) X(headphoneVolume) X(transitionToA)           \
    X(transitionToB) X(record) X(echoToggleA) X(echoBeatDownA) X(echoBeatUpA) X(echoFeedbackA) X(fxOffA)               \
    X(echoToggleB) X(echoBeatDownB) X(echoBeatUpB) X(echoFeedbackB) X(fxOffB) X(hotCue5A) X(hotCue6A) X(hotCue7A)      \
    X(hotCue8A) X(hotCue5B) X(hotCue6B) X(hotCue7B) X(hotCue8B) X(loopBeatsA) X(loopBeatsB) X(beatJumpA)               \
    X(beatJumpB) X(keyShiftA) X(keyShiftB) X(browseScroll) X(browseOpen) X(loadA) X(loadB) X(masterCue) X(slipA)       \
    X(slipB) X(lockA) X(lockB) X(beatFXA) X(beatFXB) X(levelA) X(levelB) X(loadedA) X(loadedB) X(instantDoubleA)       \
    X(instantDoubleB) X(sampler1) X(sampler2) X(sampler3) X(sampler4) X(sampler5) X(sampler6) X(sampler7)              \
    X(sampler8) X(samplerVolume) X(beatFXDepthA) X(beatFXDepthB) X(beatFXToggleA) X(beatFXToggleB) X(beatFXNextA)      \
    X(beatFXNextB) X(reverbA) X(reverbB) X(hotCueClearA) X(hotCueClearB) X(tempoRange) X(deckLayerA) X(deckLayerB)     \
    X(memoryA) X(memoryB) X(memoryDeleteA) X(memoryDeleteB) X(memoryCallBackA) X(memoryCallBackB)                      \
    X(memoryCallForwardA) X(memoryCallForwardB) X(echoOutA) X(echoOutB) X(brakeA) X(brakeB) X(backspinA) X(backspinB)  \
    X(rollA) X(rollB)

enum class DJControl : std::uint8_t {
#define MAROVELLE_CONTROL_CASE(name) name,
    MAROVELLE_DJ_CONTROLS(MAROVELLE_CONTROL_CASE)
#undef MAROVELLE_CONTROL_CASE
};

namespace djcontrol {

// How an event for a control is read when nothing else says: a position, a step or a press.
enum class Kind : std::uint8_t { absolute, relative, button };

inline constexpr std::size_t count = 158;
extern const std::array<DJControl, count> allCases;
inline constexpr std::array<DJControl, 8> samplerPads{DJControl::sampler1, DJControl::sampler2, DJControl::sampler3,
                                                      DJControl::sampler4, DJControl::sampler5, DJControl::sampler6,
                                                      DJControl::sampler7, DJControl::sampler8};

// The case name.
QString rawValue(DJControl c);
const char* rawName(DJControl c);
// Exactly one of the names, case-sensitive; anything else gives nothing.
std::optional<DJControl> fromRawValue(QStringView raw);

QString label(DJControl c);
// The deck of the last letter; transitionToA/B and the global controls have none.
std::optional<Side> side(DJControl c);
inline bool isJog(DJControl c) { return c == DJControl::jogA || c == DJControl::jogB; }
inline bool isDeckLayer(DJControl c) { return c == DJControl::deckLayerA || c == DJControl::deckLayerB; }
Kind defaultKind(DJControl c);
// Controls that receive a release and are tracked as held.
bool isMomentary(DJControl c);
// Pad number 1 … 8, or nothing.
std::optional<int> samplerPad(DJControl c);
// The four lamps and meters that only LED feedback drives.
bool isLightOnly(DJControl c);

}  // namespace djcontrol

}  // namespace marovelle
