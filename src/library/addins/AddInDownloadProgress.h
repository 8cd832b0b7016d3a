#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace marovelle {

// "progress.json": what an add-in that declares "import-progress" reports while it works.
struct AddInDownloadProgress {
    QUuid requestID;
    QString phase;
    std::optional<double> fraction;
    std::optional<double> downloaded;
    std::optional<double> total;
    std::optional<double> speed;
    std::optional<double> eta;

    static AddInDownloadProgress fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    // A known phase and every present number finite and within its range; the caller
    // compares the request identifier itself.
    bool isValid() const;

    bool operator==(const AddInDownloadProgress&) const = default;
};

}  // namespace marovelle
