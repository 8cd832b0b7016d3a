#include "b2b/session/B2BHostCommands.h"

#include <cmath>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckEffects.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/DJSampler.h"
#include "audio/engine/MixControls.h"

namespace marovelle {

namespace {

using Op = B2BAction::Operation;

std::optional<CueColor> colorOf(const std::optional<QString>& text) {
    bool ok = false;
    const int rgb = text ? text->toInt(&ok) : 0;
    return ok ? std::optional(CueColor(rgb)) : std::nullopt;
}

std::optional<DJMemory::SavedLoop> savedLoop(const DJDeck& deck, const std::optional<QUuid>& id) {
    for (const DJMemory::SavedLoop& loop : deck.state().savedLoops())
        if (id && loop.id == *id)
            return loop;
    return std::nullopt;
}

StemAudio::Part part(double index) { return static_cast<StemAudio::Part>(std::clamp(int(index), 0, 3)); }

}  // namespace

B2BHostCommands::B2BHostCommands(DJEngine& engine, Services services, B2BCommandGate gate)
    : m_engine(engine), m_services(std::move(services)), m_gate(std::move(gate)) {}

bool B2BHostCommands::receive(const B2BCommand& command, double now) {
    std::optional<QUuid> generation;
    const auto& side = command.action.side;
    if (side == QStringLiteral("A") || side == QStringLiteral("B"))
        generation = m_engine.deck(*side == QStringLiteral("A") ? Side::a : Side::b)->listeningSession;
    if (!m_gate.admit(command, generation, now))
        return false;
    return perform(command.action);
}

bool B2BHostCommands::perform(const B2BAction& action) {
    if (const auto done = performOnEngine(action))
        return *done;
    if (action.side != QStringLiteral("A") && action.side != QStringLiteral("B"))
        return false;
    const Side side = action.side == QStringLiteral("A") ? Side::a : Side::b;
    DJDeck& deck = *m_engine.deck(side);
    DJDeck& other = *m_engine.deck(side == Side::a ? Side::b : Side::a);
    return performOnDeck(deck, other, action);
}

std::optional<bool> B2BHostCommands::performOnEngine(const B2BAction& action) {
    const auto value = [&action](std::size_t i) { return i < action.values.size() ? action.values[i] : 0.0; };
    switch (action.operation) {
    case Op::set: {
        if (action.side || !action.parameter || !action.parameter->isMixer())
            return std::nullopt;
        // Values outside a parameter's range are refused, as the host's own controls never send them.
        if (!action.parameter->accepts(value(0)))
            return false;
        switch (*action.parameter) {
        case B2BParameter::crossfader: m_engine.mix()->setCrossfader(value(0)); return true;
        case B2BParameter::cueMix: m_engine.mix()->setCueMix(value(0)); return true;
        case B2BParameter::headphoneVolume: m_engine.mix()->setHeadphoneVolume(value(0)); return true;
        case B2BParameter::samplerVolume: m_engine.sampler()->setVolume(value(0)); return true;
        default: return false;
        }
    }
    case Op::sampler:
        for (const DJSampler::Sound& sound : m_engine.sampler()->sounds())
            if (action.text == sound.id) {
                m_engine.sampler()->play(sound);
                return true;
            }
        return false;
    case Op::transition: {
        if (action.side != QStringLiteral("A") && action.side != QStringLiteral("B"))
            return false;
        // Towards the named deck, over the beats given at the tempo of the deck that fades out.
        const bool toA = action.side == QStringLiteral("A");
        const DJDeck* leaving = toA ? m_engine.deckB() : m_engine.deckA();
        const double beats = value(0) > 0 ? value(0) : 16;
        m_engine.fadeCrossfader(toA ? -1.0 : 1.0, beats * leaving->secondsPerBeat().value_or(0.5));
        return true;
    }
    case Op::cancelTransition: m_engine.cancelTransition(); return true;
    default: return std::nullopt;
    }
}

bool B2BHostCommands::performOnDeck(DJDeck& deck, DJDeck& other, const B2BAction& action) {
    const auto value = [&action](std::size_t i) { return i < action.values.size() ? action.values[i] : 0.0; };
    const bool outro = action.text == QStringLiteral("outro");
    switch (action.operation) {
    case Op::set:
        if (!action.parameter || action.parameter->isMixer())
            return false;
        if (*action.parameter == B2BParameter::echo)
            deck.setEcho(value(0));  // an opened send switches the echo on first
        else
            deck.applyB2BParameter(*action.parameter, value(0));
        return true;
    case Op::load: {
        const auto track = action.identifier && m_services.track ? m_services.track(*action.identifier) : std::nullopt;
        if (!track || !deck.acceptsNewTrack() || (m_services.autoDJRunning && m_services.autoDJRunning()))
            return false;
        deck.load(*track);
        return true;
    }
    case Op::togglePlay: deck.togglePlay(); return true;
    case Op::play: deck.play(); return true;
    case Op::pause: deck.pause(); return true;
    case Op::seek: deck.seek(value(0)); return true;
    case Op::scrub: deck.scrub(value(0)); return true;
    case Op::cuePress: deck.cuePress(); return true;
    case Op::cueRelease: deck.cueRelease(); return true;
    case Op::cue: deck.cue(); return true;
    case Op::beginScratch: deck.beginScratch(); return true;
    case Op::scratch: deck.scratch(value(0)); return true;
    case Op::endScratch: deck.endScratch(); return true;
    case Op::jog: deck.jog(value(0)); return true;
    case Op::bend: deck.bend(value(0)); return true;
    case Op::nudge: deck.nudge(value(0)); return true;
    case Op::endNudge: deck.endNudge(); return true;
    case Op::hotCue: deck.hotCue(int(value(0)), action.flag); return true;
    case Op::beatJump: deck.beatJump(value(0)); return true;
    case Op::toggleLoop: deck.toggleLoop(value(0)); return true;
    case Op::scaleLoop: deck.scaleLoop(value(0)); return true;
    case Op::setLoopIn: deck.setLoopIn(); return true;
    case Op::setLoopOut: deck.setLoopOut(); return true;
    case Op::reloop: deck.reloop(); return true;
    case Op::saveLoop: deck.saveLoop(); return true;
    case Op::recallLoop:
        if (const auto loop = savedLoop(deck, action.identifier))
            deck.recallLoop(*loop);
        return true;
    case Op::forgetLoop:
        if (action.identifier)
            deck.forgetLoop(*action.identifier);
        return true;
    case Op::startRoll: deck.startRoll(value(0)); return true;
    case Op::endRoll: deck.endRoll(); return true;
    case Op::brake: deck.brake(value(0)); return true;
    case Op::backspin: deck.backspin(); return true;
    case Op::startCensor: deck.startCensor(); return true;
    case Op::endCensor: deck.endCensor(); return true;
    case Op::echoOut: deck.echoOut(value(0)); return true;
    case Op::clearSync: deck.clearSync(); return true;
    case Op::matchKey: deck.matchKey(other); return true;
    case Op::beatFX:
        if (const auto kind = BeatEffects::kindFromRaw(int(value(0))))
            deck.beatFX(*kind, action.flag, value(1));
        return true;
    case Op::allEffectsOff: deck.allEffectsOff(); return true;
    case Op::selectFXPreset:
        if (const auto preset = action.text ? fxPresetFromRaw(*action.text) : std::nullopt)
            deck.selectFXPreset(*preset);
        return true;
    case Op::resetAmbience: deck.controls()->resetAmbience(action.flag); return true;
    case Op::mixerMode:
        if (const auto mode = action.text ? DeckState::mixerModeFromRaw(*action.text) : std::nullopt)
            deck.setMixerMode(*mode);
        return true;
    case Op::lowerStem: deck.setLowerStem(part(value(0))); return true;
    case Op::stemGain: deck.setStemGain(part(value(0)), value(1)); return true;
    case Op::toggleStem: deck.toggleStem(part(value(0)), action.flag); return true;
    case Op::stemMix:
        deck.setStemMix({float(value(0)), float(value(1)), float(value(2)), float(value(3))});
        return true;
    case Op::prepareStems:
        deck.prepareStems(action.text == QStringLiteral("studio") ? StemAudio::Quality::studio
                                                                  : StemAudio::Quality::balanced);
        return true;
    case Op::tapTempo: deck.tapTempo(); return true;
    case Op::setBPM: deck.setBPM(value(0)); return true;
    case Op::scaleBPM: deck.scaleBPM(value(0)); return true;
    case Op::setGridHere: deck.setGridHere(); return true;
    case Op::nudgeGrid: deck.nudgeGrid(value(0)); return true;
    case Op::shiftDownbeat: deck.shiftDownbeat(int(value(0))); return true;
    case Op::restoreGrid: deck.restoreGrid(); return true;
    case Op::reanalyzeGrid: deck.reanalyzeGrid(); return true;
    case Op::cancelCue: deck.cancelCue(); return true;
    case Op::latchCue: deck.latchCue(); return true;
    case Op::toggleBeatFX: deck.toggleBeatFX(); return true;
    case Op::nextBeatFX: deck.nextBeatFX(); return true;
    case Op::nameHotCue: deck.nameHotCue(int(value(0)), action.text); return true;
    case Op::colorHotCue: deck.colorHotCue(int(value(0)), colorOf(action.text)); return true;
    case Op::nameLoop:
        if (action.identifier)
            deck.nameLoop(*action.identifier, action.text);
        return true;
    case Op::toggleSavedLoop:
        if (const auto loop = savedLoop(deck, action.identifier))
            deck.toggleSavedLoop(*loop);
        return true;
    case Op::addMemoryCue: deck.addMemoryCue(); return true;
    case Op::deleteMemoryCue: deck.deleteMemoryCue(); return true;
    case Op::removeMemoryCue:
        if (action.identifier)
            deck.removeMemoryCue(*action.identifier);
        return true;
    case Op::removeAllMemoryCues: deck.removeAllMemoryCues(); return true;
    case Op::colorMemoryCue:
        if (action.identifier)
            deck.colorMemoryCue(*action.identifier, colorOf(action.text));
        return true;
    case Op::callMemoryCue: deck.callMemoryCue(int(value(0))); return true;
    case Op::callMemoryCueID:
        if (action.identifier)
            deck.callMemoryCueID(*action.identifier);
        return true;
    case Op::setMixMark:
        deck.setMixMark(outro, action.values.empty() ? std::nullopt : std::optional(value(0)));
        return true;
    case Op::clearMixMark: deck.clearMixMark(outro); return true;
    case Op::nudgeMixMark: deck.nudgeMixMark(outro, int(value(0))); return true;
    case Op::adoptMixMarks: deck.adoptMixMarks(); return true;
    default:
        return false;  // the engine's own operations: sync, master, transitions, sampler
    }
}

}  // namespace marovelle
