#include "app/SettingsGeneralGroup.h"

#include "text/TextLookup.h"

namespace marovelle {

QString SettingsGeneralGroup::rawValue(Value v) {
    switch (v) {
        case personal: return QStringLiteral("personal");
        case feedback: return QStringLiteral("feedback");
        case files: return QStringLiteral("files");
        case updates: return QStringLiteral("updates");
    }
    return {};
}

std::optional<SettingsGeneralGroup::Value> SettingsGeneralGroup::fromRawValue(const QString& raw) {
    for (Value v : allCases)
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

QString SettingsGeneralGroup::title(Value v) {
    switch (v) {
        case personal: return localizedText(QStringLiteral("Für dich"));
        case feedback: return localizedText(QStringLiteral("Rückmeldung"));
        case files: return localizedText(QStringLiteral("Import & Dateien"));
        case updates: return localizedText(QStringLiteral("App & Updates"));
    }
    return {};
}

}  // namespace marovelle
