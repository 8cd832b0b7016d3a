#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "audio/core/BeatEffects.h"
#include "audio/core/DeckFXConfiguration.h"
#include "audio/deck/DJFXPreset.h"
#include "audio/deck/DeckControls.h"

namespace marovelle {

class DJDeck;

// A deck's effects: the performance effects (backspin, brake, echo-out, censor) and the timed
// ramps that carry them, the beat effect with its pads and presets, and the one configuration
// all of it reaches the render core as.
class DeckEffects {
public:
    static constexpr double backspinSeconds = 0.85;
    static constexpr double echoOutStartFeedback = 0.72;
    // The echo beat steps: 1/16, 1/8, 1/4, 1/2, 3/4, 1, 2 and 4 beats.
    static constexpr double echoSteps[] = {0.0625, 0.125, 0.25, 0.5, 0.75, 1, 2, 4};

    // One timed ramp, stepped on every tick until its progress reaches 1.
    struct Automation {
        std::uint64_t id = 0;
        double started = 0;
        double duration = 0.01;
        std::function<void(double)> step;
        std::function<void()> done;
        bool isEffect = false;
    };

    explicit DeckEffects(DJDeck& deck) : m_deck(deck) {}

    // --- automations
    void addAutomation(DeckControls::Key key, double target, double seconds);
    void rampFilter(double target, double seconds);
    // Steps every ramp once, then removes the finished ones and runs their completions.
    void runAutomations();
    std::uint64_t addRamp(double seconds, bool isEffect, std::function<void(double)> step, std::function<void()> done);
    const std::vector<Automation>& automations() const { return m_automations; }
    void clearAutomations() { m_automations.clear(); }

    // --- performance effects
    void backspin();
    void brake(double seconds);
    void echoOut(double beats);
    void startCensor();
    void endCensor();
    bool isCensoring() const;
    void allEffectsOff();
    // The strip's ambience reset ended: the effect state in the core starts afresh.
    void ambienceReset();

    // --- beat effect, pads, presets
    void beatFX(BeatEffects::Kind kind, bool on, double beats);
    void toggleBeatFX();
    void nextBeatFX();
    void selectBeatFX(BeatEffects::Kind kind);
    void setFXPad(int index, BeatEffects::Kind kind, double beats);
    void selectFXPreset(DJFXPreset preset);
    void stepEchoBeats(int steps);

    // --- the configuration
    DeckFXConfiguration configuration() const;
    void pushFXConfiguration();
    // The core drops its effect state and takes only newer configurations.
    void newGeneration();
    // Attachment to a new core: the next push goes out even when it is the same.
    void forgetLastConfiguration() { m_lastConfiguration.reset(); }
    double echoTime() const;
    bool echoIsActive() const;
    bool hasAudibleEffects() const;

    // Ends a running echo-out; its pending steps do nothing.
    void cancelEchoOut();

    double echoOutFeedback = echoOutStartFeedback;
    std::uint64_t fxTrigger = 0;
    std::uint64_t fxGeneration = 0;

private:
    double playingRate() const;

    DJDeck& m_deck;
    std::vector<Automation> m_automations;
    std::uint64_t m_nextAutomation = 0;
    int m_echoOutGeneration = 0;
    std::optional<DeckFXConfiguration> m_lastConfiguration;
    bool m_editingEffects = false;
};

}  // namespace marovelle
