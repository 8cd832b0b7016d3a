#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "audio/resume/SessionSnapshot.h"
#include "audio/resume/SessionTrackLookup.h"

namespace marovelle {

// What an offer to resume a saved session shows, and whether resuming would restore anything.
struct SessionResumePlan {
    struct Line {
        std::optional<QString> deck;
        SessionSnapshot::Label label;
        bool operator==(const Line&) const = default;
    };
    // Where the library player starts: `index` in the order, -1 when not from it.
    struct StartPoint {
        qsizetype index = -1;
        Player::Track track;
        double position = 0;
    };

    SessionSnapshot snapshot;
    std::vector<Line> lines;
    int missing = 0;
    int relinkable = 0;
    bool currentMissing = false;
    int upcoming = 0;
    bool canResume = false;

    static SessionResumePlan make(const SessionSnapshot& snapshot, const SessionTrackLookup& lookup);
    // The library's current naming for a playable track, else the saved one.
    static SessionSnapshot::Label label(const QUuid& id, const SessionSnapshot::Label& saved,
                                        const SessionTrackLookup& lookup);
    static std::optional<StartPoint> startPoint(const SessionSnapshot::PlayerPart& part, const SessionTrackLookup& lookup);
    // The position the offer names; none below a second.
    std::optional<double> resumePosition() const;

    bool operator==(const SessionResumePlan&) const = default;
};

}  // namespace marovelle
