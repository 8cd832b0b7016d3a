#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace marovelle {

// One row of the backend's shared tag lookup: the tags other accounts gave one audio hash,
// and how many accounts stand behind them. Field names follow the reply's keys.
struct ImportIdentityMatch {
    QString audio_hash;  // SHA-256 of the audio content, lower-case hex
    QString title;
    QString artist;
    std::optional<QString> album;
    std::optional<QString> genre;
    std::optional<QString> year;
    qint64 supporters = 0;

    // Fewer accounts than this are not trusted.
    static constexpr qint64 minimumSupporters = 3;

    // Reads the seven keys only; a missing required key or a wrong type fails the row.
    // Decode-only: the program never writes this record.
    static ImportIdentityMatch fromJson(const QJsonValue& v);
    bool operator==(const ImportIdentityMatch&) const = default;
};

}  // namespace marovelle
