#pragma once

#include <cstdint>
#include <optional>

namespace marovelle {

class DJDeck;

// A deck's transport and playhead: start, stop and move, where the render core really is, what
// the listener hears, and what the views show of it.
class DeckTransport {
public:
    explicit DeckTransport(DJDeck& deck) : m_deck(deck) {}

    void play();
    void pause();
    void seek(double position);
    void togglePlay();
    // Sends play from the shown position and re-engages an armed sync.
    void startPlayback();
    void jump(double position);
    // Starts so that this deck enters on the other deck's next bar (or phrase) `count`
    // boundaries on, at least `minimumLead` seconds from now; answers where it is aimed.
    double playInPhase(DJDeck& other, std::optional<double> at, int count, bool phrase, double minimumLead);
    // Clears an active loop and roll and tells the core.
    void clearLoopAndRoll();

    // Reads the render core's report into the shown position; host seconds, now when absent.
    void refreshFromCore(std::optional<double> time);
    double heardPosition(double time) const;
    // Shows the position (an absent rate keeps the shown one; an absent time is now).
    void setDisplayPosition(double position, std::optional<double> rate = std::nullopt,
                            std::optional<double> time = std::nullopt);
    double position() const;
    double remainingTime() const;

    // Per frame: the meter, the effect tail and the buffers the core let go of.
    void updateLevel();
    void updateTail();
    void releaseRetired();

    bool pendingPlay = false;

private:
    DJDeck& m_deck;
    std::uint32_t m_lastEnded = 0;
};

}  // namespace marovelle
