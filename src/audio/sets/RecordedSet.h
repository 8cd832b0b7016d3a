#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include "library/model/Date.h"
#include "library/model/TrackTagValues.h"

namespace marovelle {

// One recording file of the set list, as the last refresh found it.
struct RecordedSet {
    QUuid id;
    QString path;
    Date created;
    double duration = 0;
    TrackTagValues tags;
    bool missing = false;

    // All six keys required; other keys ignored.
    static RecordedSet fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const RecordedSet&) const = default;
};

}  // namespace marovelle
