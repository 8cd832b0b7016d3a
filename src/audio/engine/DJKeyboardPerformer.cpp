#include "audio/engine/DJKeyboardPerformer.h"

#include <algorithm>
#include <cmath>

#include "audio/core/BeatEffects.h"
#include "audio/deck/DJDeck.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/MixControls.h"

namespace marovelle {

DJKeyboardPerformer::DJKeyboardPerformer(DJEngine& engine, DJSettings& settings)
    : engine_(engine), settings_(settings) {}

void DJKeyboardPerformer::press(const DJKeyboardAction& action, std::uint32_t keyCode) {
    if (holds_.press(action, keyCode))
        perform(action, true);
}

void DJKeyboardPerformer::release(std::uint32_t keyCode) {
    if (const auto action = holds_.release(keyCode))
        perform(*action, false);
}

void DJKeyboardPerformer::perform(const DJKeyboardAction& action, bool down) {
    using Kind = DJKeyboardAction::Kind;
    const Side side = action.side.value_or(selected_);
    DJDeck& deck = *engine_.deck(side);
    const DeckState& state = deck.state();
    // Beat lengths step by doubling and halving.
    const double factor = std::pow(2.0, action.amount < 0 ? -1.0 : 1.0);
    switch (action.kind) {
    case Kind::play: deck.togglePlay(); return;
    case Kind::cue: down ? deck.cuePress() : deck.cueRelease(); return;
    case Kind::censor: down ? deck.startCensor() : deck.endCensor(); return;
    case Kind::roll: down ? deck.startRoll(0.25) : deck.endRoll(); return;
    case Kind::beatFX:
        // Held: on while the key is down; latched: each press toggles.
        if (action.flag || state.fxActive() != down)
            deck.toggleBeatFX();
        return;
    case Kind::hotCue: deck.hotCue(action.index, action.flag); return;
    case Kind::loop: deck.toggleLoop(state.autoLoopBeats()); return;
    case Kind::scaleLoop: deck.scaleLoop(action.amount); return;
    case Kind::beatJump: deck.beatJump(action.amount * state.beatJumpBeats()); return;
    case Kind::sync: engine_.toggleSync(side, action.flag); return;
    case Kind::crossfader:
        engine_.mix()->setCrossfader(std::clamp(engine_.mix()->crossfader() + action.amount, -1.0, 1.0));
        return;
    case Kind::memory: action.flag ? deck.deleteMemoryCue() : deck.addMemoryCue(); return;
    case Kind::memoryCall: deck.callMemoryCue(action.amount < 0 ? -1 : 1); return;
    case Kind::beatFXStep: deck.setFxBeats(state.fxBeats() * factor); return;
    case Kind::beatFXKind: {
        // The kinds go round in a cycle: all but one step forward is one step back.
        const int steps = action.amount < 0 ? int(BeatEffects::allKinds.size()) - 2 : 1;
        for (int i = 0; i < steps; ++i)
            deck.nextBeatFX();
        return;
    }
    case Kind::echo: deck.setEchoEnabled(!state.echoEnabled()); return;
    case Kind::echoStep: deck.setEchoBeats(std::clamp(state.echoBeats() * factor, 0.125, 16.0)); return;
    case Kind::echoOut: deck.echoOut(4); return;
    case Kind::brake: deck.brake(1.0); return;
    case Kind::backspin: deck.backspin(); return;
    case Kind::allFXOff: deck.allEffectsOff(); return;
    case Kind::selectDeck: selected_ = selected_ == Side::a ? Side::b : Side::a; return;
    case Kind::headphones: deck.setHeadphoneCue(!state.headphoneCue()); return;
    case Kind::quantize: settings_.setQuantize(!settings_.quantize()); return;
    case Kind::transition: engine_.transitionTo(engine_.mix()->crossfader() > 0 ? Side::a : Side::b); return;
    case Kind::load:
    case Kind::browse:
    case Kind::tracklist:
    case Kind::search:
    case Kind::help:
    case Kind::waveform:
    case Kind::performance:
    case Kind::exit:
    case Kind::rememberTransition:
        if (surface)
            surface(action);
        return;
    }
}

}  // namespace marovelle
