#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace marovelle {

// The tracks one DJ set let the room hear, in the order they counted as heard.
struct SetLog {
    // How a track came in: where the incoming track stood and what the other deck played.
    struct MixIn {
        double at = 0;
        std::optional<QUuid> from;
        std::optional<double> fromAt;
        std::optional<QString> style;

        static MixIn fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const MixIn&) const = default;
    };

    struct Entry {
        QUuid id;
        QUuid track;
        QString title;
        std::optional<QString> artist;
        QDateTime heard;
        QString deck;  // "A" or "B"
        std::optional<double> bpm;
        std::optional<QString> key;  // Camelot code
        std::optional<MixIn> mixIn;
        std::optional<QString> loadedBy;

        static Entry fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Entry&) const = default;
    };

    QUuid id;
    QDateTime started;
    std::optional<QDateTime> ended;
    std::vector<Entry> entries;
    std::optional<QString> recording;  // the recording's file name, with extension
    std::optional<QDateTime> recordingStarted;

    // An empty log with a fresh identity.
    static SetLog fresh(const QDateTime& started);

    // The track already playing at `from` and every later one.
    SetLog trimmed(const QDateTime& from) const;

    // One line per entry: "[mm:ss]  Artist – Title", times from `start` (else `started`).
    QString tracklistText(const std::optional<QDateTime>& start, bool numbered, bool withLoadedBy) const;
    // The CUE sheet of a recording of this log that began at `start` (at most 99 tracks).
    QString cueSheet(const QString& fileName, const QString& title, const QString& performer,
                     const QDateTime& start) const;

    // Strict: a missing required key, a wrong type or a date of another form fails.
    static SetLog fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    // False when a number in it cannot be written as JSON.
    bool isEncodable() const;

    bool operator==(const SetLog&) const = default;
};

// Elapsed seconds as "mm:ss", from an hour on "h:mm:ss"; negative and non-finite as 00:00.
QString formatClockTime(double seconds);

}  // namespace marovelle
