#pragma once

#include <QDateTime>
#include <QHash>
#include <QUuid>

#include <vector>

#include "community/PlayRecord.h"

namespace marovelle {

// The tracks being listened to right now, each until it is closed into a play record.
class ListeningObservation {
public:
    void begin(const QUuid& trackID, const QDateTime& now = QDateTime::currentDateTimeUtc());
    bool isObserving() const { return !m_running.isEmpty(); }

    // Closes every running observation and returns its play records.
    std::vector<PlayRecord> finishAll(const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    QHash<QUuid, QDateTime> m_running;
};

}  // namespace marovelle
