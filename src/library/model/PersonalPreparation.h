#pragma once

#include <QJsonValue>
#include <QUuid>

#include <optional>

#include "library/model/AudioIdentity.h"
#include "library/model/DJMemory.h"

namespace marovelle {

// One track's DJ preparation as one account keeps it, with the revisions the sync needs.
struct PersonalPreparation {
    std::optional<AudioIdentity> identity;
    DJMemory memory;
    QUuid revision;
    std::optional<QUuid> baseRevision;
    bool dirty = false;
    bool conflict = false;
    std::optional<bool> inherited;

    static PersonalPreparation fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const PersonalPreparation&) const = default;
};

}  // namespace marovelle
