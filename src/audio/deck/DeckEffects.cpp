#include "audio/deck/DeckEffects.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckTransport.h"
#include "library/analysis/BeatLength.h"
#include "library/settings/StoredValue.h"

namespace marovelle {

namespace {

using Op = B2BAction::Operation;
using Kind = BeatEffects::Kind;

const QString backspinName = QStringLiteral("Backspin");
const QString brakeName = QStringLiteral("Brake");
const QString echoOutName = QStringLiteral("Echo-Out");
const QString censorName = QStringLiteral("Censor");

// The seven beat effects in the order they are stepped through; none stands before the first.
int cycleIndex(Kind kind) { return static_cast<int>(kind) - 1; }
Kind fromCycle(int index) { return static_cast<Kind>((index % 7 + 7) % 7 + 1); }

double ease(double p) { return p < 0.5 ? 2 * p * p : 1 - (2 - 2 * p) * (2 - 2 * p) / 2; }

void setVelocity(DJDeck& deck, double velocity) {
    if (DeckCore* core = deck.core())
        core->parameters.velocity.store(velocity);
}

}  // namespace

// MARK: automations

std::uint64_t DeckEffects::addRamp(double seconds, bool isEffect, std::function<void(double)> step,
                                   std::function<void()> done) {
    Automation automation;
    automation.id = ++m_nextAutomation;
    automation.started = m_deck.now();
    automation.duration = std::isfinite(seconds) ? std::max(seconds, 0.01) : 0.01;
    automation.step = std::move(step);
    automation.done = std::move(done);
    automation.isEffect = isEffect;
    m_automations.push_back(std::move(automation));
    return m_automations.back().id;
}

void DeckEffects::addAutomation(DeckControls::Key key, double target, double seconds) {
    if (!std::isfinite(target))
        return;
    const double start = m_deck.controls()->value(key);
    QPointer<DJDeck> deck(&m_deck);
    addRamp(seconds, false, [deck, key, start, target](double p) {
        if (deck)
            deck->controls()->set(key, start + (target - start) * ease(p));
    }, {});
}

void DeckEffects::rampFilter(double target, double seconds) {
    if (!std::isfinite(target))
        return;
    const double start = m_deck.controls()->filter();
    QPointer<DJDeck> deck(&m_deck);
    addRamp(seconds, true, [deck, start, target](double p) {
        if (deck)
            deck->controls()->setFilter(start + p * (target - start));
    }, {});
}

void DeckEffects::runAutomations() {
    if (m_automations.empty())
        return;
    const double now = m_deck.now();
    // Steps may add ramps; those are first stepped on the next tick.
    const std::vector<Automation> pass = m_automations;
    std::vector<std::uint64_t> finished;
    for (const Automation& automation : pass) {
        const double progress = std::min((now - automation.started) / automation.duration, 1.0);
        if (automation.step)
            automation.step(progress);
        if (progress >= 1)
            finished.push_back(automation.id);
    }
    if (finished.empty())
        return;
    // Removed by identity once the pass is over; completions run only once the list is
    // settled, the later ramp first, so a completion that changes the list cannot make
    // another finished ramp be missed or a running one be removed.
    std::vector<Automation> completed;
    std::erase_if(m_automations, [&](Automation& automation) {
        if (std::ranges::find(finished, automation.id) == finished.end())
            return false;
        completed.push_back(std::move(automation));
        return true;
    });
    for (auto automation = completed.rbegin(); automation != completed.rend(); ++automation)
        if (automation->done)
            automation->done();
}

// MARK: performance effects

void DeckEffects::backspin() {
    if (m_deck.offer(Op::backspin) || !m_deck.isPlaying() || m_deck.state().effectActive())
        return;
    m_deck.refreshFromCore(DJDeck::hostNow());
    m_deck.state().setEffectActive(backspinName);
    std::optional<DJDeck::SlipAnchor> anchor;
    if (m_deck.state().slip()) {
        anchor = DJDeck::SlipAnchor{m_deck.motion()->position(), m_deck.now()};
        m_deck.send(DeckCommand::Kind::beginSlip);
    }
    QPointer<DJDeck> deck(&m_deck);
    addRamp(
        backspinSeconds, true,
        [deck](double p) {
            if (deck)
                setVelocity(*deck, -(0.12 * (1 - p) + 3.2 * (1 - p) * (1 - p)));
        },
        [deck, anchor] {
            if (!deck)
                return;
            deck->state().setEffectActive(std::nullopt);
            if (anchor) {
                setVelocity(*deck, 1);
                const double elapsed = deck->now() - anchor->date;
                deck->transport().setDisplayPosition(anchor->position +
                                                     elapsed * (1 + deck->controls()->pitch() / 100));
                deck->send(DeckCommand::Kind::endSlip, 0, 0, true);
            } else {
                deck->refreshFromCore(DJDeck::hostNow());
                const double reached = deck->motion()->position();
                deck->pause();
                deck->transport().setDisplayPosition(reached);
            }
        });
}

void DeckEffects::brake(double seconds) {
    if (m_deck.offer(Op::brake, {seconds}) || !m_deck.isPlaying() || m_deck.state().effectActive())
        return;
    m_deck.state().setEffectActive(brakeName);
    QPointer<DJDeck> deck(&m_deck);
    addRamp(
        seconds, true,
        [deck](double p) {
            if (deck)
                setVelocity(*deck, std::max(1 - p * p, 0.0));
        },
        [deck] {
            if (!deck)
                return;
            deck->pause();
            deck->state().setEffectActive(std::nullopt);
        });
}

double DeckEffects::playingRate() const {
    const double rate = (1 + m_deck.controls()->pitch() / 100) * (1 + m_deck.bendAmount);
    return std::isfinite(rate) ? std::max(rate, 0.03) : 1.0;
}

void DeckEffects::echoOut(double beats) {
    if (m_deck.offer(Op::echoOut, {beats}) || !m_deck.isPlaying() || m_deck.state().effectActive())
        return;
    const double beat = beatSeconds(m_deck.bpm(), playingRate(), 1);
    m_deck.state().setEffectActive(echoOutName);
    const int generation = ++m_echoOutGeneration;
    echoOutFeedback = echoOutStartFeedback;
    pushFXConfiguration();
    const double tail = std::isfinite(beats) ? beats * beat : 0.0;
    QPointer<DJDeck> deck(&m_deck);
    const auto current = [deck, generation] { return deck && deck->effects().m_echoOutGeneration == generation; };
    addRamp(beat, true, {}, [deck, current, tail] {
        if (!current())
            return;
        // The track plays one more beat into the echo, stops, and the tail fades.
        deck->refreshFromCore(DJDeck::hostNow());
        deck->send(DeckCommand::Kind::pause);
        deck->state().setIsPlaying(false);
        deck->effects().addRamp(
            tail, true,
            [deck, current](double p) {
                if (!current())
                    return;
                deck->effects().echoOutFeedback = (1 - p * p) * echoOutStartFeedback;
                deck->pushFXConfiguration();
            },
            [deck, current] {
                if (!current())
                    return;
                deck->state().setEffectActive(std::nullopt);
                deck->pushFXConfiguration();
            });
    });
}

void DeckEffects::cancelEchoOut() {
    ++m_echoOutGeneration;
    if (m_deck.state().effectActive() == echoOutName)
        m_deck.state().setEffectActive(std::nullopt);
}

void DeckEffects::startCensor() {
    DeckState& state = m_deck.state();
    if (m_deck.offer(Op::startCensor) || !m_deck.isPlaying() || state.effectActive() || state.rollBeats())
        return;
    m_deck.refreshFromCore(DJDeck::hostNow());
    // The censor plays backwards over a silent playhead, whatever the slip switch says.
    m_deck.slipAnchor = DJDeck::SlipAnchor{m_deck.motion()->position(), m_deck.now()};
    m_deck.send(DeckCommand::Kind::beginSlip);
    setVelocity(m_deck, -1);
    state.setEffectActive(censorName);
}

void DeckEffects::endCensor() {
    DeckState& state = m_deck.state();
    if (m_deck.offer(Op::endCensor) || state.effectActive() != censorName)
        return;
    state.setEffectActive(std::nullopt);
    setVelocity(m_deck, 1);
    double target = m_deck.motion()->position();
    if (const auto anchor = std::exchange(m_deck.slipAnchor, std::nullopt))
        target = anchor->position + (m_deck.now() - anchor->date) * (1 + m_deck.controls()->pitch() / 100);
    m_deck.transport().setDisplayPosition(std::max(std::min(target, m_deck.duration() - 0.02), 0.0));
    m_deck.send(DeckCommand::Kind::endSlip, 0, 0, m_deck.isPlaying());
}

bool DeckEffects::isCensoring() const { return m_deck.state().effectActive() == censorName; }

void DeckEffects::allEffectsOff() {
    if (m_deck.offer(Op::allEffectsOff))
        return;
    DeckState& state = m_deck.state();
    const auto running = state.effectActive();
    std::erase_if(m_automations, [](const Automation& automation) { return automation.isEffect; });
    ++m_echoOutGeneration;
    if (running == censorName)
        endCensor();
    if (running == backspinName)
        m_deck.send(DeckCommand::Kind::endSlip, 0, 0, state.slip());
    setVelocity(m_deck, 1);
    state.setEffectActive(std::nullopt);
    state.setFxActive(false);
    m_deck.setFxHold(false);
    m_deck.controls()->setEcho(0);
    m_deck.controls()->setReverb(0);
    state.setFxTailActive(false);
    newGeneration();
    pushFXConfiguration();
}

void DeckEffects::ambienceReset() {
    cancelEchoOut();
    m_deck.state().setFxTailActive(false);
    newGeneration();
    pushFXConfiguration();
}

void DeckEffects::newGeneration() {
    ++fxGeneration;
    if (DeckCore* core = m_deck.core())
        core->effectGeneration.store(fxGeneration, std::memory_order_release);
}

// MARK: beat effect, pads and presets

void DeckEffects::beatFX(Kind kind, bool on, double beats) {
    if (m_deck.offer(Op::beatFX, {double(static_cast<int>(kind)), beats}, on))
        return;
    DeckState& state = m_deck.state();
    if (!on && (state.fxKind() != kind || state.fxBeats() != beats))
        return;
    const bool changed = state.fxKind() != kind || state.fxBeats() != beats;
    if (on) {
        state.setFxKind(kind);
        state.storeFxBeats(beats);
    }
    const bool was = state.fxActive();
    state.setFxActive(on);
    if (on && (!was || changed))
        ++fxTrigger;
    pushFXConfiguration();
}

void DeckEffects::toggleBeatFX() {
    if (m_deck.offer(Op::toggleBeatFX))
        return;
    const DeckState& state = m_deck.state();
    beatFX(state.fxKind() == Kind::none ? Kind::flanger : state.fxKind(), !state.fxActive(), state.fxBeats());
}

void DeckEffects::nextBeatFX() {
    if (m_deck.offer(Op::nextBeatFX))
        return;
    DeckState& state = m_deck.state();
    const Kind next = fromCycle(cycleIndex(state.fxKind()) + 1);
    if (state.fxActive())
        beatFX(next, true, state.fxBeats());
    else
        state.setFxKind(next);
}

void DeckEffects::selectBeatFX(Kind kind) {
    DeckState& state = m_deck.state();
    if (kind == Kind::none || kind == state.fxKind())
        return;
    if (state.fxActive()) {
        beatFX(kind, true, state.fxBeats());
    } else if (!m_deck.b2bMirror) {
        state.setFxKind(kind);
    } else {
        // The host hears of the choice as single steps.
        const int steps = ((cycleIndex(kind) - cycleIndex(state.fxKind())) % 7 + 7) % 7;
        for (int i = 0; i < steps; ++i)
            nextBeatFX();
    }
}

void DeckEffects::setFXPad(int index, Kind kind, double beats) {
    DeckState& state = m_deck.state();
    const BeatFXPad pad{kind, beats};
    if (index < 0 || index >= int(state.fxPads().size()) || !pad.isValid())
        return;
    auto pads = state.fxPads();
    const BeatFXPad old = pads[static_cast<std::size_t>(index)];
    if (state.fxActive() && state.fxKind() == old.kind && state.fxBeats() == old.beats)
        beatFX(old.kind, false, old.beats);
    pads[static_cast<std::size_t>(index)] = pad;
    state.setFxPads(pads);
    stored::userDefaults().setValue(QStringLiteral("djFXPads-v1-") + m_deck.letter(),
                                    QString::fromUtf8(BeatFXPad::encode(pads)));
}

void DeckEffects::selectFXPreset(DJFXPreset preset) {
    if (m_deck.offer(Op::selectFXPreset, {}, false, std::nullopt, rawValue(preset)))
        return;
    // The settings change together: no report one by one, one push at the end.
    const bool applying = std::exchange(m_deck.b2bApplying, true);
    m_editingEffects = true;
    DeckControls& strip = *m_deck.controls();
    switch (preset) {
    case DJFXPreset::cleanEcho:
    case DJFXPreset::pingPong:
    case DJFXPreset::lowCut:
    case DJFXPreset::dub: {
        cancelEchoOut();
        m_deck.setEchoEnabled(false);
        strip.setEcho(0.35);
        m_deck.setEchoBeats(0.5);
        m_deck.setEchoFeedback(preset == DJFXPreset::dub ? 0.55 : 0.42);
        m_deck.setEchoDucking(preset == DJFXPreset::lowCut ? 0.5 : 0);
        const EchoStyle styles[] = {EchoStyle::clean, EchoStyle::pingPong, EchoStyle::lowCut, EchoStyle::dub};
        m_deck.setEchoStyle(styles[static_cast<int>(preset)]);
        break;
    }
    case DJFXPreset::room:
    case DJFXPreset::hall:
        strip.setReverb(0);
        m_deck.setReverbDecay(preset == DJFXPreset::room ? 0.75 : 2.4);
        break;
    default:
        m_deck.state().setFxActive(false);
        m_deck.setFxHold(false);
        m_deck.state().setFxKind(motionKind(preset).value_or(Kind::none));
        m_deck.state().storeFxBeats(presetBeats(preset));
        strip.setFxDepth(preset == DJFXPreset::gate ? 0.8 : 0.45);
        break;
    }
    m_editingEffects = false;
    m_deck.b2bApplying = applying;
    pushFXConfiguration();
}

void DeckEffects::stepEchoBeats(int steps) {
    const double current = m_deck.state().echoBeats();
    int nearest = 0;
    for (int i = 1; i < int(std::size(echoSteps)); ++i)
        if (std::abs(echoSteps[i] - current) < std::abs(echoSteps[nearest] - current))
            nearest = i;
    const int next = std::clamp(nearest + steps, 0, int(std::size(echoSteps)) - 1);
    m_deck.setEchoBeats(echoSteps[next]);
}

// MARK: the configuration

double DeckEffects::echoTime() const {
    return std::min(beatSeconds(m_deck.bpm(), playingRate(), m_deck.state().echoBeats()), 16.0);
}

bool DeckEffects::echoIsActive() const {
    return (m_deck.state().echoEnabled() && m_deck.controls()->echo() >= 0.01) ||
           m_deck.state().effectActive() == echoOutName;
}

bool DeckEffects::hasAudibleEffects() const {
    const DeckState& state = m_deck.state();
    if (state.fxActive() || echoIsActive() || m_deck.controls()->reverb() > 0.001 ||
        std::abs(m_deck.controls()->filter()) > 0.001 || state.effectActive())
        return true;
    return state.fxTailActive();
}

DeckFXConfiguration DeckEffects::configuration() const {
    const DeckState& state = m_deck.state();
    const DeckControls& strip = *m_deck.controls();
    const bool echoingOut = state.effectActive() == echoOutName;
    const auto beat = m_deck.secondsPerBeat();
    DeckFXConfiguration c;
    c.kind = state.fxActive() ? state.fxKind() : Kind::none;
    c.depth = state.fxActive() ? std::clamp(strip.fxDepth(), 0.0, 1.0) : 0.0;
    c.period = std::max(beatSeconds(m_deck.bpm(), playingRate(), state.fxBeats()), 0.02);
    c.gridPeriod = state.fxBeats() * (beat ? *beat : 0.5);
    c.gridOffset = state.gridOffset();
    c.quantize = m_deck.settings().quantize && state.gridDetected();
    c.trigger = fxTrigger;
    c.generation = fxGeneration;
    c.echoAmount = echoingOut ? 1.0 : std::clamp(strip.echo(), 0.0, 1.0);
    c.echoEnabled = echoingOut || state.echoEnabled();
    c.echoTime = echoTime();
    c.echoFeedback = echoingOut ? echoOutFeedback : std::clamp(state.echoFeedback(), 0.0, 0.85);
    c.echoStyle = state.echoStyle();
    c.echoDucking = state.echoDucking();
    c.echoOut = echoingOut;
    c.reverbAmount = std::clamp(strip.reverb(), 0.0, 1.0);
    c.reverbDecay = state.reverbDecay();
    c.tails = state.fxTails();
    return c;
}

void DeckEffects::pushFXConfiguration() {
    DeckCore* core = m_deck.core();
    if (m_editingEffects || !core)
        return;
    const DeckFXConfiguration next = configuration();
    if (m_lastConfiguration && *m_lastConfiguration == next)
        return;
    // A full queue keeps the last one, so the next push tries again.
    if (core->effectUpdates.push(next))
        m_lastConfiguration = next;
}

}  // namespace marovelle
