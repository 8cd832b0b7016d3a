#pragma once

#include <QString>

#include <optional>

#include "audio/core/Side.h"

namespace marovelle {

// One thing a key does in DJ mode. Actions with an optional side leave it absent for the deck
// selected for the keyboard (`load`: the free deck). Equal when kind and every payload agree,
// so the factories leave the payload a kind does not use at its zero value.
struct DJKeyboardAction {
    enum class Kind {
        play, cue, censor, hotCue, loop, scaleLoop, beatJump, sync, load, browse, crossfader,
        memory, memoryCall, beatFX, beatFXStep, beatFXKind, echo, echoStep, echoOut, brake,
        backspin, roll, allFXOff, tracklist, search, help, waveform, performance, exit,
        selectDeck, headphones, quantize, transition, rememberTransition
    };

    Kind kind = Kind::tracklist;
    std::optional<Side> side;
    int index = 0;       // hot cue
    bool flag = false;   // hot cue clear, sync lock, memory delete, beat FX latch
    double amount = 0;   // loop factor, jump beats, browse / FX / echo step, crossfader step, call direction

    bool operator==(const DJKeyboardAction&) const = default;

    // Stable identifier, e.g. "hotCue.selected.3.clear".
    QString id() const;
    // Held keys: the action ends when the key goes up.
    bool isHold() const;

    static DJKeyboardAction plain(Kind kind) { return {kind}; }
    static DJKeyboardAction onSide(Kind kind, std::optional<Side> side, bool flag = false) {
        return {kind, side, 0, flag};
    }
    static DJKeyboardAction hotCue(std::optional<Side> side, int index, bool clear) {
        return {Kind::hotCue, side, index, clear};
    }
    static DJKeyboardAction stepped(Kind kind, double amount) { return {kind, {}, 0, false, amount}; }
    static DJKeyboardAction memoryCall(std::optional<Side> side, int direction) {
        return {Kind::memoryCall, side, 0, false, double(direction)};
    }
};

}  // namespace marovelle
