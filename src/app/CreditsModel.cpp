#include "app/CreditsModel.h"

#include <QVariantMap>

#include "text/TextLookup.h"

namespace marovelle {

CreditsModel::CreditsModel(std::optional<CreditsCatalog> catalog, QObject* parent)
    : QObject(parent), m_catalog(std::move(catalog)) {}

QString CreditsModel::heading() const {
    return localizedText(QStringLiteral("Credits und Lizenzen"));
}

QString CreditsModel::emptyText() const {
    return localizedText(QStringLiteral("Die Lizenzhinweise sind nicht verfügbar."));
}

QVariantList CreditsModel::notices() const {
    QVariantList out;
    if (!m_catalog)
        return out;
    for (const CreditsCatalog::Notice& n : m_catalog->notices) {
        const QString name = n.version ? n.name + QLatin1Char(' ') + *n.version : n.name;
        out << QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("license"), n.license},
                           {QStringLiteral("caption"), localizedText(QStringLiteral("Lizenz: {0}"), {n.license})},
                           {QStringLiteral("url"), n.url ? n.url->toString() : QString()},
                           {QStringLiteral("text"), n.text}};
    }
    return out;
}

}  // namespace marovelle
