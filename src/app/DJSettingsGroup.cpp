#include "app/DJSettingsGroup.h"

#include "text/TextLookup.h"

namespace marovelle {

QString DJSettingsGroup::rawValue(Value v) {
    switch (v) {
        case audio: return QStringLiteral("audio");
        case decks: return QStringLiteral("decks");
        case mix: return QStringLiteral("mix");
        case live: return QStringLiteral("live");
    }
    return {};
}

std::optional<DJSettingsGroup::Value> DJSettingsGroup::fromRawValue(const QString& raw) {
    for (Value v : allCases)
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

QString DJSettingsGroup::title(Value v) {
    switch (v) {
        case audio: return localizedText(QStringLiteral("Master · Kopfhörer"));
        case decks: return localizedText(QStringLiteral("Jog · Sync · Cues"));
        case mix: return QStringLiteral("Crossfader · Auto-DJ");  // the same in every language
        case live: return localizedText(QStringLiteral("Gäste · Tasten"));
    }
    return {};
}

}  // namespace marovelle
