#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "ui/settings/CreditsCatalog.h"

namespace marovelle {

// The credits window's content: the licence notices, or a note when the catalogue is
// missing or unreadable.
class CreditsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the window opener.")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(bool hasCatalog READ hasCatalog CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    // Per notice: {name, version, license, url, text, caption}.
    Q_PROPERTY(QVariantList notices READ notices CONSTANT)

public:
    explicit CreditsModel(std::optional<CreditsCatalog> catalog, QObject* parent = nullptr);

    const std::optional<CreditsCatalog>& catalog() const { return m_catalog; }
    QString heading() const;
    bool hasCatalog() const { return m_catalog.has_value(); }
    QString emptyText() const;
    QVariantList notices() const;

private:
    std::optional<CreditsCatalog> m_catalog;
};

}  // namespace marovelle
