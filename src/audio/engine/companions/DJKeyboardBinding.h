#pragma once

#include <QString>

#include <cstdint>

#include "audio/engine/companions/DJKeyboardAction.h"

namespace marovelle {

// One chord of the DJ keyboard map. Modifier flags keep the values the stored maps use.
struct DJKeyboardBinding {
    static constexpr std::uint32_t shift = 0x20000;
    static constexpr std::uint32_t control = 0x40000;
    static constexpr std::uint32_t option = 0x80000;
    static constexpr std::uint32_t command = 0x100000;
    static constexpr std::uint32_t modifierMask = shift | control | option | command;

    // A single lower-case character, "space", "return", "escape", an arrow, or empty: no key.
    QString key;
    std::uint32_t modifiers = 0;
    DJKeyboardAction action;
    QString group;   // shortcut-reference section, already in the interface language
    QString title;
    QString slot;    // action id, "#n" appended for the n-th binding of one action
    bool isCustom = false;

    bool operator==(const DJKeyboardBinding&) const = default;

    // "⌥⇧K", "Leertaste", "–" for no key.
    QString chordText() const;
};

}  // namespace marovelle
