#pragma once

#include <limits>

namespace marovelle {

class DJDeck;

// A deck moved by hand: scratching (the record follows the hand), bending with the jog wheel,
// nudging by an amount of track time, and scrubbing.
class DeckHand {
public:
    static constexpr double ticksPerTurn = 720;
    // Track seconds one jog turn moves the record at sensitivity 1.
    static constexpr double secondsPerTurn = 1.8001800180018002;

    explicit DeckHand(DJDeck& deck) : m_deck(deck) {}

    void beginScratch();
    void scratch(double target);
    void endScratch();
    void jog(double ticks);
    void bend(double amount);
    void nudge(double target);
    void endNudge();
    void scrub(double position);
    // Where the record is under the hand.
    double scratchPosition() const;

    // Per frame: the jog scratch ends 0.15 s after the last movement; bend and nudge ramps.
    void scratchTimeout();
    void ramps(double interval);

    bool scratching() const { return m_scratching; }
    void setScratching(bool scratching) { m_scratching = scratching; }
    bool nudging() const { return m_nudging; }

private:
    DJDeck& m_deck;
    bool m_scratching = false;
    bool m_scratchFromJog = false;
    bool m_scratchSlip = false;
    double m_lastJogMovement = -std::numeric_limits<double>::infinity();
    double m_jogTicks = 0;
    double m_jogBend = 0;
    bool m_nudging = false;
    double m_nudgeTarget = 0;
    double m_nudgeApplied = 0;
};

}  // namespace marovelle
