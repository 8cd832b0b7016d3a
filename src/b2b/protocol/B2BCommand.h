#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>

#include "b2b/protocol/B2BAction.h"

namespace marovelle {

// A guest action on its way to the host.
struct B2BCommand {
    QUuid epoch;                           // from the host's welcome
    quint64 sequence = 0;                  // counts from 1 per guest session
    quint64 revision = 0;                  // newest snapshot the guest accepted
    std::optional<QUuid> generation;       // the guest's generation for the action's side
    B2BAction action;
    std::map<QString, QUuid> generations;  // every generation the guest knows, "A"/"B"

    bool operator==(const B2BCommand&) const = default;

    static B2BCommand fromJson(const QJsonValue& v);  // throws CodingError
    QJsonValue toJson() const;
};

}  // namespace marovelle
