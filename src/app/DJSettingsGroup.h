#pragma once

#include <QString>

#include <array>
#include <optional>

namespace marovelle {

// The groups of the DJ settings tab. The raw value is the identity and what is stored
// under "djSettingsGroup".
class DJSettingsGroup {
public:
    enum Value { audio, decks, mix, live };

    static constexpr std::array<Value, 4> allCases{audio, decks, mix, live};

    static QString rawValue(Value v);
    // Exact comparison: "Live" is no group.
    static std::optional<Value> fromRawValue(const QString& raw);
    static QString title(Value v);
};

}  // namespace marovelle
