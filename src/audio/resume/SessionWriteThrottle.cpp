#include "audio/resume/SessionWriteThrottle.h"

#include <algorithm>

namespace marovelle {

void SessionWriteThrottle::noteChange(double now) {
    if (!firstChange)
        firstChange = now;
    lastChange = now;
}

void SessionWriteThrottle::clearChange() {
    firstChange.reset();
    lastChange.reset();
}

SessionWriteThrottle::Due SessionWriteThrottle::decide(double now) const {
    if (firstChange && lastChange) {
        if (now - *lastChange >= settle || now - *firstChange >= longest)
            return Due::session;
        return Due::wait;
    }
    if (!lastWrite)
        return Due::positions;
    return now - *lastWrite < positionInterval ? Due::wait : Due::positions;
}

std::optional<double> SessionWriteThrottle::delay(double now, bool moving) const {
    if (firstChange && lastChange)
        return std::max(0.05, std::min(settle - (now - *lastChange), longest - (now - *firstChange)));
    if (!moving)
        return std::nullopt;
    const double since = lastWrite ? now - *lastWrite : positionInterval;
    return std::max(0.5, positionInterval - since);
}

}  // namespace marovelle
