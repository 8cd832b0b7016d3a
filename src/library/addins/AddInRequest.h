#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace marovelle {

// "request.json" of an import: written by the application, read only by the add-in.
struct AddInRequest {
    qint64 apiVersion = 1;
    QUuid requestID;
    QString action;
    QString sourceURL;
    QString outputDirectory;
    QString responseFile;
    std::optional<QUuid> grant;

    QJsonValue toJson() const;

    bool operator==(const AddInRequest&) const = default;
};

}  // namespace marovelle
