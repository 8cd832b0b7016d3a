#pragma once

#include "audio/engine/FavoriteTransition.h"
#include "audio/sets/GuardedJsonFile.h"

#include <QObject>

#include <optional>
#include <vector>

namespace marovelle {

// The remembered transitions, newest first, kept in "favorite-transitions.json" of the data
// folder. Read once when built; written whole after every change. Main thread.
class FavoriteTransitionStore : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kLimit = 2000;

    explicit FavoriteTransitionStore(const QString& dataFolder, QObject* parent = nullptr);

    const std::vector<FavoriteTransition>& transitions() const { return transitions_; }
    // What the user is told about a file that could not be read whole; none when it could.
    const std::optional<QString>& problem() const { return problem_; }

    struct Change {
        FavoriteTransition saved;
        std::optional<FavoriteTransition> previous;
    };
    // Puts the record first; the same pair again keeps its identity and what the new record lacks.
    Change remember(const FavoriteTransition& transition);
    void undo(const Change& change);
    void remove(const QUuid& id);

    // Two tracks are the same when their identities or their recordings' hashes agree.
    static bool sameTrack(const FavoriteTransition::Track& a, const FavoriteTransition::Track& b);
    static void sortNewestFirst(std::vector<FavoriteTransition>& list);

signals:
    void transitionsChanged();

private:
    void load();
    void persist();

    GuardedJsonFile file_;
    std::vector<FavoriteTransition> transitions_;
    std::optional<QString> problem_;
};

} // namespace marovelle
