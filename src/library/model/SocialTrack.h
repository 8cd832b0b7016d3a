#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

#include "library/model/AudioIdentity.h"
#include "library/model/TrackPreparation.h"

namespace marovelle {

// A track as the sharer of a playlist describes it. It belongs to the community services,
// but lives here because the library stores it inside its playlists and the library may
// not depend on the community layer.
struct SocialTrack {
    QString id;
    QString title;
    QString artist;
    std::optional<double> bpm;
    std::optional<qint64> musical_key;
    std::optional<AudioIdentity> audio_identity;
    std::optional<TrackPreparation> preparation;

    static SocialTrack fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const SocialTrack&) const = default;
};

}  // namespace marovelle
