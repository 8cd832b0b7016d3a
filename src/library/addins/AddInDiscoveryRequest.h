#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <vector>

namespace marovelle {

// "request.json" of a discovery or authorisation run; every field is always written.
struct AddInDiscoveryRequest {
    qint64 apiVersion = 1;
    QUuid requestID;
    QString action;
    QString query;
    std::vector<QString> sourceURLs;
    QString outputDirectory;
    QString responseFile;

    QJsonValue toJson() const;

    bool operator==(const AddInDiscoveryRequest&) const = default;
};

}  // namespace marovelle
