#pragma once

#include <cstdint>
#include <functional>

#include "audio/core/Side.h"
#include "audio/engine/companions/DJKeyboardAction.h"
#include "audio/engine/companions/DJKeyboardHolds.h"

namespace marovelle {

class DJEngine;
class DJSettings;

// Carries out the DJ keyboard's actions on the engine: the deck selected for the keyboard,
// held keys that end their action when they go up, and key repeats that do nothing. What
// belongs to the surface (track list, help, leaving DJ mode …) goes to `surface`.
class DJKeyboardPerformer {
public:
    DJKeyboardPerformer(DJEngine& engine, DJSettings& settings);

    Side selected() const { return selected_; }
    void press(const DJKeyboardAction& action, std::uint32_t keyCode);
    void release(std::uint32_t keyCode);

    std::function<void(const DJKeyboardAction&)> surface;

private:
    void perform(const DJKeyboardAction& action, bool down);

    DJEngine& engine_;
    DJSettings& settings_;
    Side selected_ = Side::a;
    DJKeyboardHolds holds_;
};

}  // namespace marovelle
