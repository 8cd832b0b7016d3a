#pragma once

#include <QString>
#include <QUuid>

#include <optional>

#include "library/model/CueColor.h"
#include "library/model/DJMemory.h"

namespace marovelle {

class DJDeck;

// A deck's cue points: the CUE button with its three modes, the eight hot-cue pads with their
// hot loops, and the list of memory cues.
class DeckCues {
public:
    explicit DeckCues(DJDeck& deck) : m_deck(deck) {}

    // --- the CUE button
    void cuePress();
    void cueRelease();
    void cue();
    void cancelCue();
    bool latchCue();
    void setCueHere();
    // The shown playhead lies within 0.01 s of the cue point.
    bool atCue() const;

    // --- hot cues
    void hotCue(int index, bool remove);
    void nameHotCue(int index, const std::optional<QString>& name);
    void colorHotCue(int index, const std::optional<CueColor>& color);
    bool isHotLoopActive(int index) const;
    void triggerHotLoop(int index, double start, double end);

    // --- memory cues
    bool addMemoryCue();
    bool deleteMemoryCue();
    void removeMemoryCue(const QUuid& id);
    void removeAllMemoryCues();
    void colorMemoryCue(const QUuid& id, const std::optional<CueColor>& color);
    bool callMemoryCue(int direction);
    void callMemoryCueID(const QUuid& id);
    std::optional<DJMemory::MemoryCue> memoryCueAtCue() const;
    void recallMemoryCue(const DJMemory::MemoryCue& cue);

    bool cuePreviewing = false;
    bool cueArmed = false;
    // Set by the DJ rather than placed on load: only then is it kept and counts as a mix-in.
    bool cueIsUserSet = false;

private:
    // The phase of a time within a step, in [0, step).
    double phase(double time, double step) const;
    // The quantize step, else the beat length, while quantizing a playing deck.
    std::optional<double> playingStep() const;

    DJDeck& m_deck;
};

}  // namespace marovelle
