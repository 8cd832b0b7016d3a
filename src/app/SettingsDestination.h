#pragma once

#include <optional>

#include "app/DJSettingsGroup.h"
#include "app/SettingsGeneralGroup.h"
#include "app/SettingsTab.h"

namespace marovelle {

// A place in the settings: a tab and, for the general and DJ tabs, a group.
struct SettingsDestination {
    SettingsTab::Value tab = SettingsTab::general;
    std::optional<SettingsGeneralGroup::Value> general;
    std::optional<DJSettingsGroup::Value> dj;

    bool operator==(const SettingsDestination&) const = default;
};

}  // namespace marovelle
