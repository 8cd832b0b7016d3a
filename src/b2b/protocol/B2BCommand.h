#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>

#include "b2b/protocol/B2BAction.h"
#include "b2b/protocol/B2BExactNumbers.h"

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

    // `at`: where the value stands in its document, for its unsigned numbers.
    static B2BCommand fromJson(const QJsonValue& v, const B2BExactNumbers& at = {});  // throws CodingError
    QJsonValue toJson(const B2BExactNumbers& at = {}) const;
};

}  // namespace marovelle
