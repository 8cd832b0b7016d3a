#pragma once

#include <QString>
#include <QUuid>

#include <optional>

#include "library/model/DJMemory.h"

namespace marovelle {

class DJDeck;

// A deck's loops: auto loops on the grid, manual loops, rolls with slip return, and the loops
// saved with the track. Every loop reaches the render core through `setLoop`.
class DeckLoops {
public:
    struct Loop {
        double start = 0;
        double length = 0;
    };

    explicit DeckLoops(DJDeck& deck) : m_deck(deck) {}

    void beatJump(double beats);
    void toggleLoop(double beats);
    void scaleLoop(double factor);
    void setLoopIn();
    void setLoopOut();
    void reloop();
    void saveLoop();
    void startRoll(double beats);
    void endRoll();
    void recallLoop(const DJMemory::SavedLoop& loop);
    void forgetLoop(const QUuid& id);
    void nameLoop(const QUuid& id, const std::optional<QString>& name);
    void toggleSavedLoop(const DJMemory::SavedLoop& loop);
    bool isSavedLoopActive(const DJMemory::SavedLoop& loop) const;
    bool isLooping() const;

    // Loops from `start` for `length` seconds; keeps the playhead when it already lies inside.
    bool setLoop(bool keepPosition, double start, double length);
    void exitLoop();
    // Where the track would be now had the slip playhead run on from its anchor.
    double slipReturn() const;

    // The last loop handed to the core, for reloop and hot cues.
    std::optional<Loop> lastLoop;

private:
    double beatAtOrBefore(double position, double beat) const;
    double phase(double time, double step) const;
    // A loop length as beats (3 decimals), or seconds without a beat length.
    double lengthInBeats(double seconds) const;

    DJDeck& m_deck;
};

}  // namespace marovelle
