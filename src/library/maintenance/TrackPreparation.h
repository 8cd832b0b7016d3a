#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

#include "library/model/AudioAnalysis.h"
#include "library/model/DJMemory.h"

namespace marovelle {

// A track's DJ preparation in the shared form that travels with playlists and the sync.
struct TrackPreparation {
    qint64 schema_version = 0;
    QString timebase;
    qint64 analysis_version = 0;
    std::optional<AudioAnalysis> analysis;
    std::optional<DJMemory> memory;

    static TrackPreparation fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const TrackPreparation&) const = default;
};

}  // namespace marovelle
