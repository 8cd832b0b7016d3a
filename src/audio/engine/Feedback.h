#pragma once

#include <QString>

#include <functional>

namespace marovelle {

// The one entry for haptic pulses. Linux has no trackpad haptics, so a pulse that passes
// the strength setting and the rate limits reaches only the performer, when one is set.
// Main thread only.
class Feedback {
public:
    enum class Kind { press, step, detent, confirm, warn };

    // Plays one pulse when the setting "feedbackStrength" ("off", "soft", anything else
    // full) and the rate limits let it through; callers never learn whether it played.
    static void play(Kind kind);

    // Wiring and tests: what plays a pulse that got through, and the monotonic clock in seconds.
    static void setPerformer(std::function<void(Kind)> performer);
    static void setClock(std::function<double()> clock);
    // Forgets the time stamps of earlier pulses.
    static void reset();
};

}  // namespace marovelle
