#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QSettings;

namespace marovelle {

// The interface language as a setting. `current()` is the process's one interface language:
// settled once per launch (the app asks first, at start) and never `system`.
class AppLanguage {
public:
    enum Value { system, de, en };

    static QString rawValue(Value v);
    // Any text that is not a raw value reads as `system`.
    static Value fromRaw(const QString& raw);
    static QList<Value> allCases();

    static Value current();
    // The setting this launch reads: "MAROVELLE_LANGUAGE" when set, else "appLanguage".
    static Value launchSetting();
    static Value resolve(Value setting, const QStringList& preferredLanguages);
    static QLocale locale();          // "de_DE" or "en_US" for current()
    static QLocale locale(Value language);
    static void applyToProcess();
    static void store(Value language, QSettings& defaults);
    static QString title(Value v);
    static QString code(Value v);     // "de" / "en"
};

// Plain lookup of `key` in the named table of one language; the key itself when the
// language or entry is missing.
QString localizedLookup(const QString& key, const QString& table, AppLanguage::Value language);
QString fillPlaceholders(const QString& text, const QStringList& arguments);
// The general lookup behind every visible text ("Localizable", "#one" singular, "{n}").
QString localizedText(const QString& key, const QStringList& arguments = {},
                      AppLanguage::Value language = AppLanguage::current());
// Shows a text that was stored already rendered, in `language`.
QString localizedStoredText(const QString& stored, AppLanguage::Value language = AppLanguage::current());

// Marks a German key that is looked up elsewhere (kept in a table, passed around), so
// that the check of the English table finds it.
#define MV_TEXT(key) QStringLiteral(key)

}  // namespace marovelle
