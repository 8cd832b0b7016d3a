#pragma once

#include <optional>

namespace marovelle {

// When the session files are written: a change once it settled (1.5 s quiet), but never
// later than 6 s after the first of a burst; positions every 5 s while something moves.
// Times are seconds on one monotonic scale, always passed in.
struct SessionWriteThrottle {
    enum class Due { wait, session, positions };

    double settle = 1.5;
    double longest = 6.0;
    double positionInterval = 5.0;
    std::optional<double> firstChange;
    std::optional<double> lastChange;
    std::optional<double> lastWrite;

    bool hasPendingChange() const { return firstChange.has_value(); }
    void noteChange(double now);
    void clearChange();
    Due decide(double now) const;
    // Seconds until the next timer should fire; none for no timer.
    std::optional<double> delay(double now, bool moving) const;
};

}  // namespace marovelle
