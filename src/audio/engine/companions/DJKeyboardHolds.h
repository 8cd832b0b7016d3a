#pragma once

#include <QHash>

#include <cstdint>
#include <optional>

#include "audio/engine/companions/DJKeyboardAction.h"

namespace marovelle {

// The hold-type actions started by keys that are still down, by key code.
struct DJKeyboardHolds {
    QHash<std::uint32_t, DJKeyboardAction> actions;

    // False for a repeat of a key already down; records hold-type actions only.
    bool press(const DJKeyboardAction& action, std::uint32_t keyCode);
    std::optional<DJKeyboardAction> release(std::uint32_t keyCode);
};

}  // namespace marovelle
