#pragma once

#include <QString>

#include <array>
#include <optional>

namespace marovelle {

// The groups of the general settings tab; raw values are the case names.
class SettingsGeneralGroup {
public:
    enum Value { personal, feedback, files, updates };

    static constexpr std::array<Value, 4> allCases{personal, feedback, files, updates};

    static QString rawValue(Value v);
    static std::optional<Value> fromRawValue(const QString& raw);
    static QString title(Value v);
};

}  // namespace marovelle
