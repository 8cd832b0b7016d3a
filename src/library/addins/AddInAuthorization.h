#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace marovelle {

// An add-in's answer to "authorize-import": a grant when it confirms, else its reason.
struct AddInAuthorization {
    QUuid requestID;
    std::optional<QUuid> grant;
    std::optional<QString> error;

    static AddInAuthorization fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    bool operator==(const AddInAuthorization&) const = default;
};

}  // namespace marovelle
