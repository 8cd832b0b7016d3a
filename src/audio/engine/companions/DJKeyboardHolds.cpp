#include "audio/engine/companions/DJKeyboardHolds.h"

namespace marovelle {

bool DJKeyboardHolds::press(const DJKeyboardAction& action, std::uint32_t keyCode) {
    if (actions.contains(keyCode))
        return false;
    if (action.isHold())
        actions.insert(keyCode, action);
    return true;
}

std::optional<DJKeyboardAction> DJKeyboardHolds::release(std::uint32_t keyCode) {
    auto it = actions.find(keyCode);
    if (it == actions.end())
        return std::nullopt;
    DJKeyboardAction action = *it;
    actions.erase(it);
    return action;
}

}  // namespace marovelle
