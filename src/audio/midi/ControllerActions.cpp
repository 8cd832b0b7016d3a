#include "audio/midi/ControllerActions.h"

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckControls.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/MixControls.h"
#include "audio/midi/DeckLayerNotice.h"

#include <algorithm>
#include <cstring>

namespace marovelle {

namespace {

using enum DJControl;

bool named(DJControl c, const char* prefix) { return std::strncmp(djcontrol::rawName(c), prefix, std::strlen(prefix)) == 0; }

// −1 … +1 from the controller's 0 … 1, and back.
double bipolar(double v) { return std::clamp(v, 0.0, 1.0) * 2 - 1; }
double unipolar(double v) { return (std::clamp(v, -1.0, 1.0) + 1) / 2; }

constexpr double kHeadphoneVolumeTop = 1.5;

}  // namespace

ControllerActions::ControllerActions(DJEngine& engine, DJSettings& settings, DeckLayerNotice& notice)
    : m_engine(engine), m_settings(settings), m_notice(notice) {}

std::optional<QString> ControllerActions::pending(DJControl c) {
    if (named(c, "cue") && c != cueMix)
        return QStringLiteral("the deck keeps no cue point yet");
    if (named(c, "hotCue") || named(c, "memory"))
        return QStringLiteral("the deck keeps no hot or memory cues yet");
    if (named(c, "loop") || named(c, "roll") || named(c, "beatJump"))
        return QStringLiteral("the deck has no loops or beat jumps yet");
    if (named(c, "stem"))
        return QStringLiteral("the deck has no stems yet");
    if (named(c, "jog") || named(c, "brake") || named(c, "censor") || named(c, "slip"))
        return QStringLiteral("the deck has no scratch, nudge, brake, censor or slip yet");
    if (named(c, "keyLock") || named(c, "keyShift"))
        return QStringLiteral("the deck has no key lock or key shift yet");
    if (named(c, "trim") || (named(c, "headphone") && c != headphoneVolume) || c == master)
        return QStringLiteral("the mixer has no trim, master level or per-deck headphone cue yet");
    if ((named(c, "echo") && !named(c, "echoOut")) || named(c, "beatFX") || named(c, "reverb"))
        return QStringLiteral("the deck has no echo, reverb or beat effect controls yet");
    if (named(c, "load") || named(c, "browse"))
        return QStringLiteral("there is no track browser in DJ mode yet");
    if (named(c, "lock") || named(c, "instantDouble") || c == masterCue)
        return QStringLiteral("the decks have no lock, instant double or master pre-listen yet");
    if (djcontrol::isLightOnly(c))
        return QStringLiteral("a light, never an input");
    return std::nullopt;
}

void ControllerActions::perform(const ControlEvent& e) {
    if (pending(e.control))
        return;
    const auto side = djcontrol::side(e.control);
    DJDeck* deck = side ? m_engine.deck(*side) : nullptr;
    const bool press = e.kind == ControlEvent::Kind::button && e.value > 0 && !e.cancelled;
    const double v = e.value;
    if (const auto pad = djcontrol::samplerPad(e.control)) {
        if (press)
            m_engine.sampler()->playPad(*pad - 1);  // pads count from 1
        return;
    }
    switch (e.control) {
    case playA: case playB:
        if (press)
            deck->isPlaying() ? deck->pause() : deck->play();
        return;
    case syncA: case syncB:
        if (press)
            m_engine.toggleSync(*side);
        return;
    case pitchA: case pitchB:
        deck->controls()->setPitch(bipolar(v) * m_settings.pitchRange());
        return;
    case volumeA: case volumeB:
        deck->controls()->setVolume(std::clamp(v, 0.0, 1.0));
        return;
    case eqHighA: case eqHighB:
        deck->controls()->setEqHigh(bipolar(v));
        return;
    case eqMidA: case eqMidB:
        deck->controls()->setEqMid(bipolar(v));
        return;
    case eqLowA: case eqLowB:
        deck->controls()->setEqLow(bipolar(v));
        return;
    case filterA: case filterB:
        deck->controls()->setFilter(bipolar(v));
        return;
    case fxOffA: case fxOffB:
        if (press)
            deck->allEffectsOff();
        return;
    case echoOutA: case echoOutB:
        if (press)
            deck->echoOut(e.parameter.value_or(4));
        return;
    case backspinA: case backspinB:
        if (press)
            deck->backspin();
        return;
    case crossfader:
        m_engine.mix()->setCrossfader(m_settings.applyHamster(bipolar(v)));
        return;
    case cueMix:
        m_engine.mix()->setCueMix(std::clamp(v, 0.0, 1.0));
        return;
    case samplerVolume:
        m_engine.sampler()->setVolume(std::clamp(v, 0.0, 1.0));
        return;
    case record:
        if (press)
            m_engine.toggleRecording();
        return;
    case headphoneVolume:
        m_engine.mix()->setHeadphoneVolume(std::clamp(v, 0.0, 1.0) * kHeadphoneVolumeTop);
        return;
    case transitionToA: case transitionToB: {
        if (!press)
            return;
        m_engine.transitionTo(e.control == transitionToA ? Side::a : Side::b);
        return;
    }
    case tempoRange:
        if (press)
            m_settings.cycleTempoRange();
        return;
    case deckLayerA:
        m_notice.show(Side::a, int(v));
        return;
    case deckLayerB:
        m_notice.show(Side::b, int(v));
        return;
    default:
        return;
    }
}

std::optional<double> ControllerActions::softwareValue(DJControl c) const {
    const auto side = djcontrol::side(c);
    const DJDeck* deck = side ? m_engine.deck(*side) : nullptr;
    switch (c) {
    case pitchA: case pitchB: {
        const double range = m_settings.pitchRange();
        return range > 0 ? std::optional(unipolar(deck->controls()->pitch() / range)) : std::nullopt;
    }
    case volumeA: case volumeB: return deck->controls()->volume();
    case eqHighA: case eqHighB: return unipolar(deck->controls()->eqHigh());
    case eqMidA: case eqMidB: return unipolar(deck->controls()->eqMid());
    case eqLowA: case eqLowB: return unipolar(deck->controls()->eqLow());
    case filterA: case filterB: return unipolar(deck->controls()->filter());
    case crossfader: return unipolar(m_settings.applyHamster(m_engine.mix()->crossfader()));
    case cueMix: return m_engine.mix()->cueMix();
    case samplerVolume: return m_engine.sampler()->volume();
    case headphoneVolume: return m_engine.mix()->headphoneVolume() / kHeadphoneVolumeTop;
    default: return std::nullopt;
    }
}

}  // namespace marovelle
