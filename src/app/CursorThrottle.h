#pragma once

#include <QCursor>

#include <functional>
#include <optional>

class QWindow;

namespace marovelle {

// Every cursor change of the program passes here (the application owns the one throttle):
// a request that would show the cursor already on screen, made shortly after the last
// change, is dropped, so hover-heavy views do not flood the window system with redundant
// cursor updates.
class CursorThrottle {
public:
    using Clock = std::function<double()>;  // seconds, monotonic

    explicit CursorThrottle(Clock clock = {});

    // Whether a request for `requested` goes through while `current` is shown; a request
    // that goes through is remembered.
    bool admit(const QCursor& requested, const QCursor& current);

    // The same picture: the same standard shape, or an equal image with an equal hot spot.
    static bool equivalent(const QCursor& a, const QCursor& b);

    // Sets the window's cursor unless the request is dropped.
    void set(QWindow& window, const QCursor& cursor);

private:
    Clock m_clock;
    std::optional<QCursor> m_last;
    double m_lastTime = 0;
};

}  // namespace marovelle
