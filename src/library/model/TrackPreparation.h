#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

#include "library/model/AudioAnalysis.h"
#include "library/model/AudioIdentity.h"
#include "library/model/DJMemory.h"

namespace marovelle {

// A track's DJ preparation in the shared form that travels with playlists and the sync.
struct TrackPreparation {
    qint64 schema_version = 0;
    QString timebase;
    qint64 analysis_version = 0;
    std::optional<AudioAnalysis> analysis;
    std::optional<DJMemory> memory;

    static constexpr QLatin1StringView currentTimebase{"marovelle-avfoundation-seconds-v1"};

    // A new document of the one understood format: schema and analysis version 1.
    static TrackPreparation make(std::optional<AudioAnalysis> analysis, std::optional<DJMemory> memory);

    // The gate of every document sent or taken over: none for an invalid identity or another
    // format; otherwise only what fits the track (positions within its audio, sane tempos,
    // bounded lists, cue names without paths, links or control characters).
    std::optional<TrackPreparation> sanitized(const AudioIdentity& identity) const;

    static TrackPreparation fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const TrackPreparation&) const = default;
};

// True as soon as the text holds anything but "0"-"9" and "a"-"f" (upper case counts as other).
bool containsNonHexCharacter(QStringView text);

}  // namespace marovelle
