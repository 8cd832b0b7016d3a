#include "text/TextLookup.h"

#include <QRegularExpression>
#include <QSettings>

#include "text/TextCatalog.h"

namespace marovelle {

namespace {

const QString kAppLanguageKey = QStringLiteral("appLanguage");
const QString kPreferredLanguagesKey = QStringLiteral("AppleLanguages");

// The built-in tables never change while the process runs: read once, on first use.
const TextCatalog& builtInCatalog() {
    static const TextCatalog catalog(QStringLiteral(":/strings"));
    return catalog;
}

// The preferred languages in their order: what this application stored for itself first
// (as the platform's per-application defaults do), else the desktop's.
QStringList preferredLanguages() {
    QSettings settings;
    const QVariant stored = settings.value(kPreferredLanguagesKey);
    if (stored.isValid()) {
        const QStringList list = stored.toStringList();
        if (!list.isEmpty())
            return list;
    }
    return QLocale::system().uiLanguages();
}

}  // namespace

QString AppLanguage::rawValue(Value v) {
    switch (v) {
    case de: return QStringLiteral("de");
    case en: return QStringLiteral("en");
    case system: break;
    }
    return QStringLiteral("system");
}

AppLanguage::Value AppLanguage::fromRaw(const QString& raw) {
    if (raw == u"de")
        return de;
    if (raw == u"en")
        return en;
    return system;
}

QList<AppLanguage::Value> AppLanguage::allCases() {
    return {system, de, en};
}

QString AppLanguage::code(Value v) {
    return v == en ? QStringLiteral("en") : QStringLiteral("de");
}

AppLanguage::Value AppLanguage::resolve(Value setting, const QStringList& preferred) {
    if (setting != system)
        return setting;
    for (const QString& entry : preferred) {
        static const QRegularExpression separators(QStringLiteral("[-_]"));
        const QStringList pieces = entry.split(separators, Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        if (pieces.first() == u"de")
            return de;
        if (pieces.first() == u"en")
            return en;
    }
    return en;
}

AppLanguage::Value AppLanguage::launchSetting() {
    if (qEnvironmentVariableIsSet("MAROVELLE_LANGUAGE"))
        return fromRaw(qEnvironmentVariable("MAROVELLE_LANGUAGE"));
    return fromRaw(QSettings().value(kAppLanguageKey, QStringLiteral("system")).toString());
}

// Settled once per process on first use; the app makes that first use at start, before any
// store exists (applyToProcess), so every store's texts come in that language.
AppLanguage::Value AppLanguage::current() {
    static const Value resolved = resolve(launchSetting(), preferredLanguages());
    return resolved;
}

QLocale AppLanguage::locale(Value language) {
    return language == de ? QLocale(QStringLiteral("de_DE")) : QLocale(QStringLiteral("en_US"));
}

QLocale AppLanguage::locale() {
    static const QLocale l = locale(current());
    return l;
}

void AppLanguage::applyToProcess() {
    // Nothing is stored: the process alone follows the interface language, so that Qt's
    // own formatting and dialogs match whichever source chose it.
    QLocale::setDefault(locale());
}

void AppLanguage::store(Value language, QSettings& defaults) {
    defaults.setValue(kAppLanguageKey, rawValue(language));
    if (language == system)
        defaults.remove(kPreferredLanguagesKey);
    else
        defaults.setValue(kPreferredLanguagesKey, QStringList{code(language)});
}

QString AppLanguage::title(Value v) {
    switch (v) {
    case de: return QStringLiteral("Deutsch");
    case en: return QStringLiteral("English");
    case system: break;
    }
    return localizedText(QStringLiteral("Systemsprache"));
}

QString localizedLookup(const QString& key, const QString& table, AppLanguage::Value language) {
    return builtInCatalog().lookup(key, table, language);
}

QString fillPlaceholders(const QString& text, const QStringList& arguments) {
    if (arguments.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 16 * arguments.size());
    qsizetype copied = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] != u'{') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        qint64 index = 0;
        bool overflow = false;
        while (j < n && text[j].isDigit()) {
            if (index > (qint64(1) << 40))
                overflow = true;  // too large to be an index: stays as it is
            else
                index = index * 10 + text[j].digitValue();
            ++j;
        }
        if (j == i + 1 || j >= n || text[j] != u'}') {
            ++i;
            continue;
        }
        out.append(QStringView(text).mid(copied, i - copied));
        if (!overflow && index < arguments.size())
            out.append(arguments[qsizetype(index)]);
        else
            out.append(QStringView(text).mid(i, j + 1 - i));
        copied = i = j + 1;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

QString localizedText(const QString& key, const QStringList& arguments, AppLanguage::Value language) {
    return builtInCatalog().text(key, arguments, language);
}

QString localizedStoredText(const QString& stored, AppLanguage::Value language) {
    return builtInCatalog().storedText(stored, language);
}

}  // namespace marovelle
