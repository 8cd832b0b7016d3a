#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace marovelle {

// One mix the DJ liked: which track went out, which came in, where, in which style, a note
// and when it was remembered.
struct FavoriteTransition {
    struct Track {
        QUuid id;
        QString title;
        std::optional<QString> artist;
        std::optional<QString> audio;  // SHA-256 of the recording's audio identity
        std::optional<double> bpm;
        std::optional<int> key;  // 0-11 major, 12-23 minor

        // Artist and title joined by an en dash, leaving out what is missing.
        QString line() const;
        bool operator==(const Track&) const = default;
    };
    enum class Points { mix, marks, none };

    QUuid id;
    Track from, to;
    std::optional<double> exit, entry;
    Points points = Points::none;
    std::optional<QString> style;
    QString note;
    QDateTime saved;

    bool operator==(const FavoriteTransition&) const = default;

    // The value rules every builder applies.
    static std::optional<double> position(std::optional<double> seconds);
    static std::optional<double> tempo(std::optional<double> bpm);
    static std::optional<int> key(std::optional<int> key);
    static QDateTime wholeSeconds(const QDateTime& date);
    static QString cleanNote(const QString& text);

    // Display texts, looked up.
    std::optional<QString> styleText() const;
    QString savedText() const;
    std::optional<QString> pointsText() const;
    std::optional<double> tempoStep() const;
    std::optional<QString> matchText() const;

    // Sorted keys, missing optionals left out. Reading is strict per record: none when a
    // required key is missing or a value has the wrong form.
    QJsonObject toJson() const;
    static std::optional<FavoriteTransition> fromJson(const QJsonValue& value);
};

} // namespace marovelle
