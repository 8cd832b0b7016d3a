#include "library/addins/AddInDiscoveryPresentation.h"

#include <QLocale>

#include "text/TextLookup.h"
#include "library/model/Coding.h"
#include "library/model/UnicodeText.h"

namespace marovelle {

namespace {

constexpr qsizetype kMaxTextCharacters = 300;

bool isPresentationText(const QString& text) {
    return !text.isEmpty() && !text.contains(QChar(u'\0')) && characterCount(text) <= kMaxTextCharacters;
}

bool allTextsValid(const AddInTextTable& table) {
    for (const auto& [code, text] : table) {
        if (!isPresentationText(text))
            return false;
    }
    return true;
}

}  // namespace

AddInDiscoveryPresentation AddInDiscoveryPresentation::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return AddInDiscoveryPresentation{
        r.required<AddInTextTable>(QLatin1StringView("placeholders")),
        r.required<AddInTextTable>(QLatin1StringView("notices")),
        r.required<std::vector<QString>>(QLatin1StringView("examples")),
        r.optional<AddInTextTable>(QLatin1StringView("livePlaceholders")),
        r.optional<AddInTextTable>(QLatin1StringView("liveLabels")),
    };
}

QJsonValue AddInDiscoveryPresentation::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("placeholders"), placeholders)
        .put(QLatin1StringView("notices"), notices)
        .put(QLatin1StringView("examples"), examples)
        .putIfPresent(QLatin1StringView("livePlaceholders"), livePlaceholders)
        .putIfPresent(QLatin1StringView("liveLabels"), liveLabels);
}

bool AddInDiscoveryPresentation::isValid() const {
    if (placeholders.empty() || placeholders.size() > 10 || notices.size() > 10 || examples.size() > 6)
        return false;
    if (!allTextsValid(placeholders) || !allTextsValid(notices))
        return false;
    if (livePlaceholders && !allTextsValid(*livePlaceholders))
        return false;
    if (liveLabels && !allTextsValid(*liveLabels))
        return false;
    for (const QString& example : examples) {
        if (!isPresentationText(example))
            return false;
    }
    return true;
}

QString presentationText(const AddInTextTable& table, const QString& preferredLanguage) {
    const QString wanted =
        preferredLanguage.startsWith(QLatin1StringView("de")) ? QStringLiteral("de") : QStringLiteral("en");
    if (const auto it = table.find(wanted); it != table.end())
        return it->second;
    if (const auto it = table.find(QStringLiteral("en")); it != table.end())
        return it->second;
    std::optional<QString> smallest;
    std::optional<std::u32string> smallestKey;
    for (const auto& [code, text] : table) {
        // Scalar values after canonical normalisation, not UTF-16 units.
        const QList<uint> scalars = text.normalized(QString::NormalizationForm_C).toUcs4();
        std::u32string key(scalars.begin(), scalars.end());
        if (!smallestKey || key < *smallestKey) {
            smallestKey = std::move(key);
            smallest = text;
        }
    }
    return smallest.value_or(QString());
}

QString presentationText(const AddInTextTable& table) {
    // Settled once per launch; a chosen interface language stands for the whole list.
    static const QString first = [] {
        const AppLanguage::Value setting = AppLanguage::launchSetting();
        return setting != AppLanguage::system ? AppLanguage::code(setting) : QLocale::system().uiLanguages().value(0);
    }();
    return presentationText(table, first);
}

}  // namespace marovelle
