#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
#include <vector>

#include "library/addins/AddInCatalogItem.h"
#include "library/addins/AddInFailure.h"

namespace marovelle {

struct AddInManifest;

// An add-in's answer to "discover-audio".
struct AddInCatalog {
    qint64 apiVersion = 1;
    QUuid requestID;
    QString title;
    std::optional<QString> collectionID;
    std::vector<AddInCatalogItem> items;
    bool truncated = false;
    std::optional<QString> error;

    static AddInCatalog fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // All or nothing; a well-formed catalog that carries `error` fails with that text.
    std::expected<void, AddInFailure> validate(const QUuid& expectedRequestID, const AddInManifest& manifest) const;

    bool operator==(const AddInCatalog&) const = default;
};

}  // namespace marovelle
