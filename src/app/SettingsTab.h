#pragma once

#include <QString>

#include <array>
#include <optional>

namespace marovelle {

// The tabs of the settings, in the order they are listed. Identity and raw value are the case name.
class SettingsTab {
public:
    enum Value { general, account, sound, addIns, dj, controller, tools };

    static constexpr std::array<Value, 7> allCases{general, account, sound, addIns, dj, controller, tools};

    static QString rawValue(Value v);
    // Exact comparison: letter case matters.
    static std::optional<Value> fromRawValue(const QString& raw);
    static QString title(Value v);
};

}  // namespace marovelle
