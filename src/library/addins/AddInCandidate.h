#pragma once

#include <QString>
#include <QUuid>

#include <optional>

#include "library/addins/AddInManifest.h"

namespace marovelle {

// A verified add-in bundle, shown to the user before it is installed.
struct AddInCandidate {
    QUuid id;     // new for every verification
    QString url;  // the bundle folder
    AddInManifest manifest;
    // The publisher's Ed25519 key (64 hexadecimal digits); empty for a local add-in.
    QString teamID;
    QString manifestHash;
    // The fingerprint that pins a local add-in; absent for a signed one.
    std::optional<QString> localBundleHash;

    bool operator==(const AddInCandidate&) const = default;
};

}  // namespace marovelle
