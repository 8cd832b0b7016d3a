#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

#include "library/addins/AddInManifest.h"

namespace marovelle {

// One entry of "registry.json".
struct InstalledAddIn {
    QString id;
    QString folder;  // upper-case UUID text: the entry's folder inside the add-ins folder
    AddInManifest manifest;
    // The publisher key recorded when the user trusted the add-in; empty for a local one.
    QString teamID;
    QString manifestHash;
    bool enabled = true;
    std::optional<QString> localBundleHash;

    static InstalledAddIn fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    bool operator==(const InstalledAddIn&) const = default;
};

}  // namespace marovelle
