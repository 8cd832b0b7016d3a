#include "app/SettingsTab.h"

#include "text/TextLookup.h"

namespace marovelle {

QString SettingsTab::rawValue(Value v) {
    switch (v) {
        case general: return QStringLiteral("general");
        case account: return QStringLiteral("account");
        case sound: return QStringLiteral("sound");
        case addIns: return QStringLiteral("addIns");
        case dj: return QStringLiteral("dj");
        case controller: return QStringLiteral("controller");
        case tools: return QStringLiteral("tools");
    }
    return {};
}

std::optional<SettingsTab::Value> SettingsTab::fromRawValue(const QString& raw) {
    for (Value v : allCases)
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

QString SettingsTab::title(Value v) {
    switch (v) {
        case general: return localizedText(QStringLiteral("Allgemein"));
        case account: return localizedText(QStringLiteral("Account"));
        case sound: return localizedText(QStringLiteral("Import-Klang"));
        // Product words: the same in every language.
        case addIns: return QStringLiteral("Add-ins");
        case dj: return QStringLiteral("DJ");
        case controller: return QStringLiteral("Controller");
        case tools: return localizedText(QStringLiteral("Programme"));
    }
    return {};
}

}  // namespace marovelle
