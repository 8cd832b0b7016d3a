#include "audio/midi/MIDILearn.h"

#include <algorithm>
#include <cstring>

namespace marovelle::MIDILearn {

namespace {

bool learnsLikeJog(DJControl c) { return djcontrol::isJog(c) || c == DJControl::browseScroll; }
bool isContinuous(DJControl c) { return djcontrol::defaultKind(c) == djcontrol::Kind::absolute; }

// The profile control hit by a binding's message: same kind, channel, and number or low half.
bool hits(const ProfileControl& c, MIDIBinding::Kind kind, std::uint8_t channel, std::uint8_t number) {
    const std::uint8_t type = kind == MIDIBinding::Kind::note ? 0x90 : 0xB0;
    if (c.kind != type || c.channel != channel)
        return false;
    return c.number == number || (c.encoding == MIDIEncoding::absolute14 && c.lowHalfNumber() == number);
}

}  // namespace

const std::vector<DJControl>& learnableControls() {
    static const std::vector<DJControl> list = [] {
        std::vector<DJControl> out;
        for (DJControl c : djcontrol::allCases)
            if (!djcontrol::isLightOnly(c) && !djcontrol::isDeckLayer(c))
                out.push_back(c);
        return out;
    }();
    return list;
}

std::optional<MIDIBinding> learnBinding(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, DJControl learning,
                                        const std::optional<ControllerProfile>& profile) {
    const std::uint8_t type = status & 0xF0;
    const std::uint8_t channel = status & 0x0F;
    MIDIBinding::Kind kind;
    if (type == 0x90 && data2 > 0)
        kind = MIDIBinding::Kind::note;
    else if (type == 0xB0)
        kind = MIDIBinding::Kind::cc;
    else
        return std::nullopt;
    const MIDIBinding binding{kind, channel, data1};

    if (profile) {
        if (kind == MIDIBinding::Kind::cc &&
            std::ranges::any_of(profile->controls, [&](const ProfileControl& c) {
                return c.encoding == MIDIEncoding::absolute14 && c.channel == channel && c.lowHalfNumber() == data1;
            }))
            return std::nullopt;  // the low half of a 14-bit control is never learned alone
        for (const ProfileControl& c : profile->controls) {
            if (!hits(c, kind, channel, data1))
                continue;
            if (learnsLikeJog(learning))
                return midiencoding::isRelative(c.encoding) ? std::optional(binding) : std::nullopt;
            if (isContinuous(learning))
                return midiencoding::isAbsolute(c.encoding) ? std::optional(binding) : std::nullopt;
            return c.encoding == MIDIEncoding::button ? std::optional(binding) : std::nullopt;
        }
    }
    if (isContinuous(learning))
        return kind == MIDIBinding::Kind::cc ? std::optional(binding) : std::nullopt;
    if (kind == MIDIBinding::Kind::note && learnsLikeJog(learning))
        return std::nullopt;
    return binding;
}

std::optional<ControllerProfile> mergeBindings(const std::optional<ControllerProfile>& profile, const MIDIBindings& bindings) {
    if (bindings.empty())
        return profile;
    ControllerProfile merged;
    if (profile) {
        merged = *profile;
    } else {
        merged.id = QStringLiteral("learned");
        merged.name = QStringLiteral("MIDI");
    }
    const std::vector<ProfileControl> original = merged.controls;
    const auto bound = [&](const ProfileControl& c) {
        return std::ranges::any_of(bindings, [&](const auto& b) { return hits(c, b.second.kind, b.second.channel, b.second.number); });
    };

    std::vector<ProfileControl> kept;
    for (ProfileControl c : original) {
        if (bound(c))
            continue;
        std::erase_if(c.controls, [&](DJControl t) { return bindings.contains(t); });
        if (!c.controls.empty())
            kept.push_back(std::move(c));
    }
    if (merged.fxSelect)
        std::erase_if(*merged.fxSelect, [&](const ProfileFXSelect& f) {
            const auto kind = f.kind == 0xB0 ? MIDIBinding::Kind::cc : MIDIBinding::Kind::note;
            return std::ranges::any_of(bindings, [&](const auto& b) {
                return b.second.kind == kind && b.second.channel == f.channel && b.second.number == f.number;
            });
        });
    if (merged.deckLayers)
        std::erase_if(*merged.deckLayers, [&](const ProfileDeckLayer& d) {
            return std::ranges::any_of(bindings, [&](const auto& b) {
                return b.second.kind == MIDIBinding::Kind::note && b.second.channel == d.channel &&
                       (!d.number || *d.number == b.second.number);
            });
        });

    std::vector<std::pair<DJControl, MIDIBinding>> ordered(bindings.begin(), bindings.end());
    std::ranges::sort(ordered, [](const auto& a, const auto& b) {
        return std::strcmp(djcontrol::rawName(a.first), djcontrol::rawName(b.first)) < 0;
    });
    for (const auto& [control, binding] : ordered) {
        const auto templ = std::ranges::find_if(original, [&](const ProfileControl& c) {
            return hits(c, binding.kind, binding.channel, binding.number);
        });
        ProfileControl added;
        if (templ != original.end()) {
            added = *templ;
            const bool listed = std::ranges::find(templ->controls, control) != templ->controls.end();
            added.parameter = listed ? templ->parameter : std::nullopt;
            added.hardwareOnly = false;
            added.followsFXSelect = false;
        } else {
            added.label = djcontrol::rawValue(control);
            added.kind = binding.kind == MIDIBinding::Kind::note ? 0x90 : 0xB0;
            added.channel = binding.channel;
            added.number = binding.number;
            added.encoding = isContinuous(control)          ? MIDIEncoding::absolute7
                             : djcontrol::isJog(control)     ? MIDIEncoding::relativeAuto
                             : control == DJControl::browseScroll ? MIDIEncoding::relativeTwos
                                                             : MIDIEncoding::button;
            added.hardwareOnly = false;
            added.followsFXSelect = false;
        }
        added.controls = {control};
        kept.push_back(std::move(added));
    }
    merged.controls = std::move(kept);
    return merged;
}

}  // namespace marovelle::MIDILearn
