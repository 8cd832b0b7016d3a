#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/midi/ControllerProfile.h"
#include "audio/midi/MIDIBinding.h"

namespace marovelle {

// MIDI learn: which message may become a control's binding, and how the user's bindings are
// laid over the device's profile for the router.
namespace MIDILearn {

// Every control but the four lights and the two deck-layer reports, in declaration order.
const std::vector<DJControl>& learnableControls();

std::optional<MIDIBinding> learnBinding(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, DJControl learning,
                                        const std::optional<ControllerProfile>& profile);

// Bound messages are taken out of the profile and one control per binding is appended, in
// the order of the bound controls' names; without a profile the bindings make one of their own.
std::optional<ControllerProfile> mergeBindings(const std::optional<ControllerProfile>& profile, const MIDIBindings& bindings);

}  // namespace MIDILearn

}  // namespace marovelle
