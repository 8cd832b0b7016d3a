#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/model/AudioIdentity.h"

namespace marovelle {

struct RelinkChange;

// The reviewed outcome of a relink search: one entry per missing track.
struct RelinkPlan {
    // A folder that moved as a whole.
    struct Move {
        QString from;
        QString to;
        int count = 0;  // tracks that support it
        // The path inside the new folder; none when the path does not lie in `from`.
        std::optional<QString> rewrite(const QString& path) const;
        bool operator==(const Move&) const = default;
    };

    enum class Status { found, ambiguous, notFound };
    enum class Reason { movedFolder, sameName, sameAudio, similarName, sharedTarget, otherLength, inUse, noMatch };
    static QString rawValue(Status status);
    static QString rawValue(Reason reason);

    struct Entry {
        QUuid id;
        QString title;
        std::optional<QString> artist;
        std::optional<QString> oldPath;
        Status status = Status::notFound;
        Reason reason = Reason::noMatch;
        std::optional<QString> target;  // exactly when found
        std::vector<QString> options;   // when ambiguous
        std::optional<AudioIdentity> identity;
        bool verified = false;
        bool operator==(const Entry&) const = default;
    };

    QString folder;
    int scanned = 0;
    std::optional<Move> move;
    std::vector<Entry> entries;

    std::vector<Entry> foundEntries() const;
    std::vector<Entry> ambiguousEntries() const;
    std::vector<Entry> notFoundEntries() const;
    // What the user accepted: found entries not skipped, ambiguous entries with a choice.
    std::vector<RelinkChange> changes(const QSet<QUuid>& skipped, const QHash<QUuid, QString>& choices) const;

    bool operator==(const RelinkPlan&) const = default;
};

// One relink the store applies: only while the track still records `from`.
struct RelinkChange {
    QUuid id;
    std::optional<QString> from;
    QString to;
    std::optional<AudioIdentity> identity;
    bool operator==(const RelinkChange&) const = default;
};

}  // namespace marovelle
