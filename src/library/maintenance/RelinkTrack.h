#pragma once

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

#include "library/model/AudioIdentity.h"
#include "library/model/Job.h"

namespace marovelle {

// A missing track as the relink matching sees it.
struct RelinkTrack {
    QUuid id;
    QString title;
    std::optional<QString> artist;
    std::optional<double> duration;
    std::optional<QString> path;
    std::optional<AudioIdentity> identity;
    QSet<QString> stems;  // name keys of more than 3 characters

    static RelinkTrack fromJob(const Job& job);
    bool operator==(const RelinkTrack&) const = default;
};

}  // namespace marovelle
