#pragma once

#include <QByteArray>

#include <array>
#include <optional>

#include "audio/core/BeatEffects.h"

namespace marovelle {

// One of a side's eight favourite beat effects: which effect, over how many beats.
struct BeatFXPad {
    using Pads = std::array<BeatFXPad, 8>;

    BeatEffects::Kind kind = BeatEffects::Kind::flanger;
    double beats = 4;

    // An effect other than none, over 0.125 to 64 beats.
    bool isValid() const;

    // The pads every side starts with.
    static Pads builtIn();
    // A JSON array of {"kind": raw value, "beats": number}; nothing unless it holds exactly
    // eight valid pads.
    static std::optional<Pads> decode(const QByteArray& json);
    static QByteArray encode(const Pads& pads);

    bool operator==(const BeatFXPad&) const = default;
};

}  // namespace marovelle
