#include "app/LanguagePickerModel.h"

#include <QSettings>
#include <QVariantMap>

#include "text/TextLookup.h"

namespace marovelle {

LanguagePickerModel::LanguagePickerModel(QObject* parent) : QObject(parent) {
    m_preference = QSettings().value(QStringLiteral("appLanguage"), QStringLiteral("system")).toString();
}

int LanguagePickerModel::currentIndex() const {
    const auto cases = AppLanguage::allCases();
    for (int i = 0; i < cases.size(); ++i) {
        if (AppLanguage::rawValue(cases[i]) == m_preference)
            return i;
    }
    return -1;
}

QVariantList LanguagePickerModel::options() const {
    QVariantList list;
    for (AppLanguage::Value v : AppLanguage::allCases())
        list.append(QVariantMap{{QStringLiteral("value"), AppLanguage::rawValue(v)},
                                {QStringLiteral("title"), AppLanguage::title(v)}});
    return list;
}

QString LanguagePickerModel::label() const {
    return localizedText(QStringLiteral("Sprache / Language"));
}

QString LanguagePickerModel::note() const {
    return localizedText(QStringLiteral("Die Sprache wird beim nächsten Start übernommen. Dein laufendes Set bleibt ungestört."));
}

void LanguagePickerModel::select(const QString& rawValue) {
    if (rawValue == m_preference)
        return;
    const AppLanguage::Value language = AppLanguage::fromRaw(rawValue);
    QSettings settings;
    AppLanguage::store(language, settings);
    m_preference = AppLanguage::rawValue(language);
    emit preferenceChanged();
    if (!m_changed) {
        m_changed = true;
        emit changedChanged();
    }
}

}  // namespace marovelle
