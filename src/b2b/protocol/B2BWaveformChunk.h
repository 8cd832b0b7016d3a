#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace marovelle {

// One piece of a deck's waveform on its way from host to guest.
struct B2BWaveformChunk {
    QString side;  // "A" or "B"
    QUuid generation;
    QUuid waveformID;
    qint64 offset = 0;
    qint64 total = 0;
    QByteArray samples;

    static B2BWaveformChunk fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    bool operator==(const B2BWaveformChunk&) const = default;
};

}  // namespace marovelle
