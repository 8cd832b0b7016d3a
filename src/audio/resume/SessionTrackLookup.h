#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "audio/player/Player.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"

namespace marovelle {

// What the tracks of a saved session are now: playable, a file gone missing (relinking may
// bring it back) or gone. Library tracks first, then extra ones (the recorded sets).
class SessionTrackLookup {
public:
    struct Found {
        enum Kind { playable, fileMissing, gone };
        Kind kind = gone;
        std::optional<Player::Track> track;
        QString title;
        bool operator==(const Found&) const = default;
    };

    SessionTrackLookup() = default;
    SessionTrackLookup(JobList jobs, const std::vector<Player::Track>& extra, QHash<QUuid, QString> extraMissing);

    Found find(const QUuid& id) const;
    bool isPlayable(const QUuid& id) const;

private:
    // The job's own verdict; nothing when the identity is no library track.
    std::optional<Found::Kind> jobKind(const QUuid& id, const Job** job) const;

    JobList m_jobs;  // shared with the library, not copied
    QHash<QUuid, qsizetype> m_index;
    QHash<QUuid, Player::Track> m_extra;
    QHash<QUuid, QString> m_extraMissing;
};

}  // namespace marovelle
