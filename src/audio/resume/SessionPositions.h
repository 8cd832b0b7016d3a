#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <vector>

namespace marovelle {

// "resume-positions.json": the playback positions alone, rewritten every few seconds while
// something plays without touching the larger session document.
struct SessionPositions {
    struct Entry {
        QString slot;  // "player" or a deck letter
        QUuid track;
        double position = 0;

        static Entry fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Entry&) const = default;
    };

    qint64 format = 1;
    QDateTime saved;
    std::vector<Entry> entries;

    // Strict: every key required.
    static SessionPositions fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const SessionPositions&) const = default;
};

}  // namespace marovelle
