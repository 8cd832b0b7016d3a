#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace marovelle {

// One find of a discovery answer; identified by its source link.
struct AddInCatalogItem {
    QString sourceURL;
    QString title;
    std::optional<QString> artist;
    std::optional<double> duration;
    std::optional<QString> artworkURL;
    bool isAvailable = false;

    static AddInCatalogItem fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    bool operator==(const AddInCatalogItem&) const = default;
};

}  // namespace marovelle
