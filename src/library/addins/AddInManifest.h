#pragma once

#include <QJsonValue>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

#include "library/addins/AddInDiscoveryPresentation.h"
#include "library/addins/AddInFailure.h"

namespace marovelle {

// What an add-in says about itself: "Contents/Resources/MarovelleAddIn.json" in its
// bundle, and a copy in every registry entry.
struct AddInManifest {
    qint64 apiVersion = 1;
    QString id;
    QString name;
    QString version;
    QString publisher;
    QString description;
    QString website;
    std::vector<QString> capabilities;
    std::vector<QString> sourceHosts;
    std::optional<AddInDiscoveryPresentation> discovery;

    static AddInManifest fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // Everything the application relies on before it stores or runs the add-in.
    std::expected<void, AddInFailure> validate() const;
    bool hasCapability(QLatin1StringView capability) const;

    bool operator==(const AddInManifest&) const = default;
};

namespace addInCapability {
inline constexpr QLatin1StringView importAudio{"import-audio"};
inline constexpr QLatin1StringView discoverAudio{"discover-audio"};
inline constexpr QLatin1StringView authorizeImport{"authorize-import"};
inline constexpr QLatin1StringView importProgress{"import-progress"};
}  // namespace addInCapability

}  // namespace marovelle
