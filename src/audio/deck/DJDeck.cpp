#include "audio/deck/DJDeck.h"

#include "audio/core/MeterLevels.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/core/HostTime.h"
#include "audio/deck/AnalysisUpgrades.h"
#include "audio/deck/DeckCues.h"
#include "audio/deck/DeckEffects.h"
#include "audio/deck/DeckGrid.h"
#include "audio/deck/DeckHand.h"
#include "audio/deck/DeckLoader.h"
#include "audio/deck/DeckLoops.h"
#include "audio/deck/DeckMarks.h"
#include "audio/deck/DeckMirror.h"
#include "audio/deck/DeckStemControl.h"
#include "audio/deck/DeckSync.h"
#include "audio/deck/DeckTransport.h"
#include "library/model/Formatting.h"
#include "library/settings/StoredValue.h"
#include "platform/work/Clock.h"

namespace marovelle {

namespace {

QString padsKey(Side side) {
    return QStringLiteral("djFXPads-v1-") + (side == Side::a ? QStringLiteral("A") : QStringLiteral("B"));
}

// The camelot wheel position 0…11 of a key index: a minor key takes its relative major's.
int camelotPosition(int key) {
    const int p = key < 12 ? key : (key - 12 + 3) % 12;
    const int w = (7 * p) % 12;
    return w < 5 ? w + 7 : w - 5;
}

int keyBase(int key) { return key < 12 ? key : key - 12; }

}  // namespace

DJDeck::DJDeck(Side side, BackgroundWork& work, Clock& timers, const DeckSettings& settings, DeckServices services,
               QObject* parent)
    : QObject(parent),
      side(side),
      m_work(work),
      m_clock(timers),
      m_settings(settings),
      m_services(std::move(services)),
      m_controls(new DeckControls(this)),
      m_motion(new DeckMotion(this)),
      m_seconds(new DeckClock(this)),
      m_transport(std::make_unique<DeckTransport>(*this)),
      m_hand(std::make_unique<DeckHand>(*this)),
      m_cues(std::make_unique<DeckCues>(*this)),
      m_loops(std::make_unique<DeckLoops>(*this)),
      m_grid(std::make_unique<DeckGrid>(*this)),
      m_sync(std::make_unique<DeckSync>(*this)),
      m_effects(std::make_unique<DeckEffects>(*this)),
      m_stems(std::make_unique<DeckStemControl>(*this)),
      m_loader(std::make_unique<DeckLoader>(*this)),
      m_marks(std::make_unique<DeckMarks>(*this)),
      m_mirror(std::make_unique<DeckMirror>(*this)) {
    m_state.announce = [this] {
        if (m_state.isPlaying() != m_announcedPlaying) {
            m_announcedPlaying = m_state.isPlaying();
            emit isPlayingChanged();
        }
        emit changed();
    };
    clock = [source = &m_clock] { return double(source->now()) / 1000.0; };
    runInBackground = [this](BackgroundWork::Priority priority, std::function<void()> job) {
        m_work.run(priority, std::move(job));
    };
    m_controls->side = side;

    // The pads this side keeps, when they are eight good ones.
    if (const auto saved = stored::text(stored::userDefaults().value(padsKey(side))))
        if (const auto pads = BeatFXPad::decode(saved->toUtf8()))
            m_state.setFxPads(*pads);

    QPointer<DJDeck> self(this);
    m_controls->onB2BParameter = [self](B2BParameter parameter, double value) {
        if (self)
            self->forwardParameter(parameter, value);
    };
    setKeyLock(m_settings.keyLockDefault);
    installStripHooks();
}

DJDeck::~DJDeck() = default;

void DJDeck::installStripHooks() {
    QPointer<DJDeck> self(this);
    m_controls->onRate = [self] {
        if (self)
            self->applyRate();
    };
    m_controls->onGain = [self] {
        if (self && self->onGainChange)
            self->onGainChange();
    };
    m_controls->onEQ = [self] {
        if (self)
            self->applyEQ();
    };
    m_controls->onFilter = [self] {
        if (self)
            self->applyFilter();
    };
    m_controls->onEffects = [self] {
        if (self)
            self->pushFXConfiguration();
    };
    m_controls->forwardAmbienceReset = [self](bool includingEQ) {
        return self && self->offer(B2BAction::Operation::resetAmbience, {}, includingEQ);
    };
    m_controls->onAmbienceReset = [self] {
        if (self)
            self->effects().ambienceReset();
    };
}

// MARK: the render core

void DJDeck::attach(double sampleRate, std::shared_ptr<RenderTiming> timing) {
    if (m_core)
        return;
    m_core = std::make_unique<DeckCore>(sampleRate, std::move(timing));
    applyRate();
    applyEQ();
    applyFilter();
    // The first push to the new core always goes out, also when it equals the one just sent.
    m_effects->forgetLastConfiguration();
    pushFXConfiguration();
}

std::optional<std::uint64_t> DJDeck::send(DeckCommand command) {
    if (!m_core)
        return std::nullopt;
    const bool moves = command.movesPlayhead();
    const auto sent = m_core->commands.send(command);
    if (sent && moves)
        positionSerial = *sent;
    return sent;
}

std::optional<std::uint64_t> DJDeck::send(DeckCommand::Kind kind, double value, double value2, bool flag) {
    DeckCommand command;
    command.kind = kind;
    command.value = value;
    command.value2 = value2;
    command.flag = flag;
    return send(command);
}

std::uint64_t DJDeck::serial() const { return m_core ? m_core->commands.lastSerial() : 0; }

std::size_t DJDeck::retiredCount() const { return m_core ? m_core->commands.retiredCount() : 0; }

void DJDeck::applyRate() {
    if (!m_core)
        return;
    DeckParameters& cells = m_core->parameters;
    cells.tempo.store(std::max(1.0 + m_controls->pitch() / 100.0, 0.03));
    cells.bend.store(bendAmount);
    cells.keylock.store(m_state.keyLock() ? 1.0 : 0.0);
    cells.keyShift.store(double(m_state.keyShift()));
    // The echo time follows the tempo.
    pushFXConfiguration();
}

void DJDeck::applyEQ() {
    if (!m_core)
        return;
    m_core->parameters.eqLow.store(m_controls->eqLow());
    m_core->parameters.eqMid.store(m_controls->eqMid());
    m_core->parameters.eqHigh.store(m_controls->eqHigh());
}

void DJDeck::applyFilter() {
    if (m_core)
        m_core->parameters.filter.store(m_controls->filter());
}

// MARK: the back-to-back gate

bool DJDeck::forwardToB2B(B2BAction action) {
    if (b2bApplying)
        return b2bMirror;
    if (!b2bInput)
        return false;
    action.side = letter();
    return b2bInput(action);
}

bool DJDeck::offer(B2BAction::Operation operation, std::vector<double> values, bool flag,
                   std::optional<QUuid> identifier, std::optional<QString> text) {
    if (b2bApplying)
        return b2bMirror;
    if (!b2bInput)
        return false;
    B2BAction action;
    action.operation = operation;
    action.values = std::move(values);
    action.flag = flag;
    action.identifier = identifier;
    action.text = std::move(text);
    return forwardToB2B(std::move(action));
}

bool DJDeck::forwardParameter(B2BParameter parameter, double value) {
    if (b2bApplying)
        return b2bMirror;
    if (!b2bInput)
        return false;
    B2BAction action;
    action.operation = B2BAction::Operation::set;
    action.parameter = parameter;
    action.values = {value};
    return forwardToB2B(std::move(action));
}

void DJDeck::later(const QPointer<DJDeck>& deck, std::function<void(DJDeck&)> step) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [deck, step = std::move(step)] {
            if (deck)
                step(*deck);
        },
        Qt::QueuedConnection);
}

double DJDeck::hostNow() { return secondsForHostTime(hostTimeNow()); }

void DJDeck::pulse(Pulse kind) const {
    if (m_services.pulse)
        m_services.pulse(kind);
}

// MARK: published values with side effects

void DJDeck::setSwitch(bool value, void (DeckState::*store)(bool), B2BParameter parameter,
                       const std::function<void()>& followUp) {
    (m_state.*store)(value);
    if (!forwardParameter(parameter, value ? 1.0 : 0.0) && followUp)
        followUp();
}

void DJDeck::setValue(double value, void (DeckState::*store)(double), B2BParameter parameter,
                      const std::function<void()>& followUp) {
    (m_state.*store)(value);
    if (!forwardParameter(parameter, value) && followUp)
        followUp();
}

void DJDeck::setKeyLock(bool on) { setSwitch(on, &DeckState::storeKeyLock, B2BParameter::keyLock, [this] { applyRate(); }); }

void DJDeck::setKeyShift(int semitones) {
    m_state.storeKeyShift(semitones);
    if (!forwardParameter(B2BParameter::keyShift, double(semitones)))
        applyRate();
}

void DJDeck::setHeadphoneCue(bool on) {
    m_state.storeHeadphoneCue(on);
    headphoneCueDidSet();
}

void DJDeck::headphoneCueDidSet() {
    const bool on = m_state.headphoneCue();
    if (forwardParameter(B2BParameter::headphoneCue, on ? 1.0 : 0.0))
        return;
    if (m_core)
        m_core->parameters.headphone.store(on ? 1.0 : 0.0);
}

void DJDeck::setSlip(bool on) { setSwitch(on, &DeckState::storeSlip, B2BParameter::slip, {}); }
void DJDeck::setLocked(bool on) { setSwitch(on, &DeckState::storeLocked, B2BParameter::locked, {}); }
void DJDeck::setFxHold(bool on) { setSwitch(on, &DeckState::storeFxHold, B2BParameter::fxHold, {}); }

void DJDeck::setEchoEnabled(bool on) {
    setSwitch(on, &DeckState::storeEchoEnabled, B2BParameter::echoEnabled, [this] { pushFXConfiguration(); });
}

void DJDeck::setFxTails(bool on) {
    setSwitch(on, &DeckState::storeFxTails, B2BParameter::fxTails, [this] { pushFXConfiguration(); });
}

void DJDeck::setEchoBeats(double beats) {
    setValue(beats, &DeckState::storeEchoBeats, B2BParameter::echoBeats, [this] { pushFXConfiguration(); });
}

void DJDeck::setEchoFeedback(double feedback) {
    setValue(feedback, &DeckState::storeEchoFeedback, B2BParameter::echoFeedback, [this] { pushFXConfiguration(); });
}

void DJDeck::setEchoDucking(double ducking) {
    setValue(ducking, &DeckState::storeEchoDucking, B2BParameter::echoDucking, [this] { pushFXConfiguration(); });
}

void DJDeck::setReverbDecay(double decay) {
    setValue(decay, &DeckState::storeReverbDecay, B2BParameter::reverbDecay, [this] { pushFXConfiguration(); });
}

void DJDeck::setEchoStyle(EchoStyle style) {
    m_state.storeEchoStyle(style);
    if (!forwardParameter(B2BParameter::echoStyle, double(static_cast<int>(style))))
        pushFXConfiguration();
}

void DJDeck::setBeatJumpBeats(double beats) {
    setValue(beats, &DeckState::storeBeatJumpBeats, B2BParameter::beatJumpBeats, {});
}

void DJDeck::setAutoLoopBeats(double beats) {
    setValue(beats, &DeckState::storeAutoLoopBeats, B2BParameter::autoLoopBeats, {});
}

void DJDeck::setFxBeats(double beats) {
    if (!std::isfinite(beats) || beats < 0.125 || beats > 64)
        return;
    if (forwardParameter(B2BParameter::fxBeats, beats))
        return;
    m_state.storeFxBeats(beats);
    pushFXConfiguration();
}

void DJDeck::setEcho(double send) {
    if (!std::isfinite(send))
        return;
    if (send > 0)
        setEchoEnabled(true);
    m_controls->setEcho(send);
}

// MARK: reading the deck

std::shared_ptr<TrackAudio> DJDeck::audio() const { return m_loader->audio(); }
std::optional<double> DJDeck::secondsPerBeat() const { return m_grid->secondsPerBeat(); }
std::optional<double> DJDeck::effectiveBPM() const { return m_grid->effectiveBPM(); }
bool DJDeck::isLooping() const { return m_loops->isLooping(); }
bool DJDeck::acceptsNewTrack() const {
    return !m_state.locked() && (!m_settings.lockPlayingDeck || !m_state.isPlaying());
}
double DJDeck::remainingTime() const { return m_transport->remainingTime(); }

std::optional<int> DJDeck::shiftedKey() const {
    const auto& track = m_state.track();
    if (!track || !track->analysis || !track->analysis->key)
        return std::nullopt;
    const auto key = *track->analysis->key;
    if (key < 0 || key > 23)
        return std::nullopt;
    const int k = int(key);
    const int shifted = ((keyBase(k) + m_state.keyShift()) % 12 + 12) % 12;
    return shifted + (k >= 12 ? 12 : 0);
}

void DJDeck::matchKey(DJDeck& other) {
    if (offer(B2BAction::Operation::matchKey))
        return;
    const auto& track = m_state.track();
    if (!track || !track->analysis || !track->analysis->key || *track->analysis->key < 0 ||
        *track->analysis->key > 23)
        return;
    const auto target = other.shiftedKey();
    if (!target)
        return;
    const int k = int(*track->analysis->key);
    const int o = *target;
    for (const int s : {0, -1, 1, -2, 2, -3, 3, -4, 4, -5, 5, -6, 6}) {
        const int candidate = ((keyBase(k) + s) % 12 + 12) % 12 + (k >= 12 ? 12 : 0);
        const int apart = std::abs(camelotPosition(candidate) - camelotPosition(o));
        const int distance = std::min(apart, 12 - apart) + ((candidate >= 12) != (o >= 12) ? 1 : 0);
        if (distance <= 1) {
            setKeyShift(s);
            pulse(Pulse::press);
            return;
        }
    }
}

// MARK: the track's DJ memory

DJMemory DJDeck::memoryRecord() const {
    DJMemory memory;
    memory.cuePoint = m_cues->cueIsUserSet ? std::optional(m_state.cuePoint()) : std::nullopt;
    memory.hotCues = m_state.hotCues();
    memory.hotCueNames = m_state.hotCueNames();
    memory.gridOffset = m_state.gridDetected() ? std::optional(m_state.gridOffset()) : std::nullopt;
    memory.gridIsManual = m_grid->gridIsManual;
    memory.gridAnalysisVersion = m_grid->gridAnalysisVersion;
    memory.gridConfidence = m_state.gridConfidence();
    memory.gridDownbeatConfidence = m_state.gridDownbeatConfidence();
    memory.gridBackup = m_state.gridBackup();
    memory.bpm = m_state.gridDetected() ? m_state.bpm() : std::nullopt;
    memory.loops = m_state.savedLoops();
    memory.introEnd = m_state.introEnd();
    memory.outroStart = m_state.outroStart();
    memory.hotCueColors = m_state.hotCueColors();
    memory.hotLoopEnds = m_state.hotLoopEnds();
    memory.memoryCues = m_state.memoryCues();
    return memory;
}

void DJDeck::saveMemory() {
    if (!m_settings.rememberCues || !m_state.track())
        return;
    const QUuid id = m_state.track()->id;
    if (accountMemorySink)
        accountMemorySink(id, memoryRecord(), loadedMemoryAccount);
    else if (memorySink)
        memorySink(id, memoryRecord());
}

// MARK: trim

double DJDeck::trimGain(double trim) {
    if (trim <= -0.99)
        return 0;
    const double dB = trim >= 0 ? 9 * trim : -26 * std::pow(std::abs(trim), 1.3);
    return std::pow(10.0, dB / 20);
}

double DJDeck::trimGain() const { return trimGain(m_controls->trim()); }

QString DJDeck::trimLabel(double trim) {
    if (trim <= -0.99)
        return QStringLiteral("\u2212\u221E dB");
    const double dB = trim >= 0 ? 9 * trim : -26 * std::pow(std::abs(trim), 1.3);
    if (std::abs(dB) < 0.05)
        return QStringLiteral("0 dB");
    return (dB > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + formatLocalizedNumber(1, std::abs(dB)) +
           QStringLiteral(" dB");
}

float DJDeck::channelMeterLevel(const float* data, int frames) { return marovelle::bufferMeterLevels(data, nullptr, frames).first; }

std::pair<float, float> DJDeck::bufferMeterLevels(std::span<const float* const> channels, int frames) {
    if (channels.empty())
        return {0, 0};
    return marovelle::bufferMeterLevels(channels[0], channels.size() < 2 ? nullptr : channels[1], frames);
}

// MARK: the frame

void DJDeck::tick(double interval) {
    m_transport->updateLevel();
    m_transport->updateTail();
    m_transport->releaseRetired();
    m_hand->scratchTimeout();
    m_hand->ramps(interval);
    m_sync->followSync();
    m_effects->runAutomations();
}

// MARK: operations, each with its owner

void DJDeck::play() { m_transport->play(); }
void DJDeck::pause() { m_transport->pause(); }
void DJDeck::seek(double seconds) { m_transport->seek(seconds); }
void DJDeck::togglePlay() { m_transport->togglePlay(); }
double DJDeck::playInPhase(DJDeck& other, std::optional<double> at, int count, bool phrase, double minimumLead) {
    return m_transport->playInPhase(other, at, count, phrase, minimumLead);
}
void DJDeck::refreshFromCore(std::optional<double> time) { m_transport->refreshFromCore(time); }
double DJDeck::heardPosition(double time) const { return m_transport->heardPosition(time); }

void DJDeck::load(const PlayerTrack& track, AudioReady audioReady, WhenReady whenReady) {
    m_loader->load(track, std::move(audioReady), std::move(whenReady));
}
void DJDeck::refreshLoadedTrack(const PlayerTrack& track) { m_loader->refreshLoadedTrack(track); }
void DJDeck::drainPendingURLs() {
    if (m_services.upgrades)
        m_services.upgrades->drain();
}

void DJDeck::cuePress() { m_cues->cuePress(); }
void DJDeck::cueRelease() { m_cues->cueRelease(); }
void DJDeck::cue() { m_cues->cue(); }
void DJDeck::cancelCue() { m_cues->cancelCue(); }
bool DJDeck::latchCue() { return m_cues->latchCue(); }
void DJDeck::hotCue(int index, bool remove) { m_cues->hotCue(index, remove); }
void DJDeck::nameHotCue(int index, const std::optional<QString>& name) { m_cues->nameHotCue(index, name); }
void DJDeck::colorHotCue(int index, const std::optional<CueColor>& color) { m_cues->colorHotCue(index, color); }
bool DJDeck::addMemoryCue() { return m_cues->addMemoryCue(); }
bool DJDeck::deleteMemoryCue() { return m_cues->deleteMemoryCue(); }
void DJDeck::removeMemoryCue(const QUuid& id) { m_cues->removeMemoryCue(id); }
void DJDeck::removeAllMemoryCues() { m_cues->removeAllMemoryCues(); }
void DJDeck::colorMemoryCue(const QUuid& id, const std::optional<CueColor>& color) { m_cues->colorMemoryCue(id, color); }
bool DJDeck::callMemoryCue(int direction) { return m_cues->callMemoryCue(direction); }
void DJDeck::callMemoryCueID(const QUuid& id) { m_cues->callMemoryCueID(id); }

void DJDeck::beginScratch() { m_hand->beginScratch(); }
void DJDeck::scratch(double target) { m_hand->scratch(target); }
void DJDeck::endScratch() { m_hand->endScratch(); }
void DJDeck::jog(double ticks) { m_hand->jog(ticks); }
void DJDeck::bend(double amount) { m_hand->bend(amount); }
void DJDeck::nudge(double target) { m_hand->nudge(target); }
void DJDeck::endNudge() { m_hand->endNudge(); }
void DJDeck::scrub(double position) { m_hand->scrub(position); }

void DJDeck::beatJump(double beats) { m_loops->beatJump(beats); }
void DJDeck::toggleLoop(double beats) { m_loops->toggleLoop(beats); }
void DJDeck::scaleLoop(double factor) { m_loops->scaleLoop(factor); }
void DJDeck::setLoopIn() { m_loops->setLoopIn(); }
void DJDeck::setLoopOut() { m_loops->setLoopOut(); }
void DJDeck::reloop() { m_loops->reloop(); }
void DJDeck::saveLoop() { m_loops->saveLoop(); }
void DJDeck::startRoll(double beats) { m_loops->startRoll(beats); }
void DJDeck::endRoll() { m_loops->endRoll(); }
void DJDeck::recallLoop(const DJMemory::SavedLoop& loop) { m_loops->recallLoop(loop); }
void DJDeck::forgetLoop(const QUuid& id) { m_loops->forgetLoop(id); }
void DJDeck::nameLoop(const QUuid& id, const std::optional<QString>& name) { m_loops->nameLoop(id, name); }
void DJDeck::toggleSavedLoop(const DJMemory::SavedLoop& loop) { m_loops->toggleSavedLoop(loop); }

void DJDeck::setBPM(double bpm) { m_grid->setBPM(bpm); }
void DJDeck::scaleBPM(double factor) { m_grid->scaleBPM(factor); }
void DJDeck::setGridHere() { m_grid->setGridHere(); }
void DJDeck::nudgeGrid(double seconds) { m_grid->nudgeGrid(seconds); }
void DJDeck::shiftDownbeat(int beats) { m_grid->shiftDownbeat(beats); }
void DJDeck::restoreGrid() { m_grid->restoreGrid(); }
void DJDeck::tapTempo() { m_grid->tapTempo(); }
void DJDeck::reanalyzeGrid() { m_grid->reanalyzeGrid(); }

void DJDeck::clearSync() { m_sync->clearSync(); }
void DJDeck::clearSyncIfActive() { m_sync->clearSyncIfActive(); }
bool DJDeck::syncOnce(DJDeck& other) { return m_sync->syncOnce(other); }
void DJDeck::engageSync(bool on, DJDeck& other, std::optional<DeckSettings::SyncMode> mode) {
    m_sync->engageSync(on, other, mode);
}
void DJDeck::lockSync(bool on, DJDeck& other) { m_sync->lockSync(on, other); }
bool DJDeck::matchTempo(DJDeck& other) { return m_sync->matchTempo(other); }
void DJDeck::startPhaseLock(DJDeck& target, double seconds, bool needsCorrection) {
    m_sync->startPhaseLock(target, seconds, needsCorrection);
}
void DJDeck::stopPhaseLock() { m_sync->stopPhaseLock(); }
void DJDeck::recoverFromStall(double gap) { m_sync->recoverFromStall(gap); }
void DJDeck::showSyncNote(const QString& text) { m_sync->showSyncNote(text); }

void DJDeck::backspin() { m_effects->backspin(); }
void DJDeck::brake(double seconds) { m_effects->brake(seconds); }
void DJDeck::echoOut(double beats) { m_effects->echoOut(beats); }
void DJDeck::startCensor() { m_effects->startCensor(); }
void DJDeck::endCensor() { m_effects->endCensor(); }
void DJDeck::allEffectsOff() { m_effects->allEffectsOff(); }
void DJDeck::beatFX(BeatEffects::Kind kind, bool on, double beats) { m_effects->beatFX(kind, on, beats); }
void DJDeck::toggleBeatFX() { m_effects->toggleBeatFX(); }
void DJDeck::nextBeatFX() { m_effects->nextBeatFX(); }
void DJDeck::selectFXPreset(DJFXPreset preset) { m_effects->selectFXPreset(preset); }
void DJDeck::pushFXConfiguration() { m_effects->pushFXConfiguration(); }
void DJDeck::addAutomation(DeckControls::Key key, double target, double seconds) {
    m_effects->addAutomation(key, target, seconds);
}

void DJDeck::setMixerMode(MixerMode mode) { m_stems->setMixerMode(mode); }
void DJDeck::setLowerStem(StemAudio::Part part) { m_stems->setLowerStem(part); }
void DJDeck::setStemGain(StemAudio::Part part, double gain) { m_stems->setStemGain(part, gain); }
void DJDeck::toggleStem(StemAudio::Part part, bool solo) { m_stems->toggleStem(part, solo); }
void DJDeck::setStemMix(const DeckState::StemGains& gains) { m_stems->setStemMix(gains); }
void DJDeck::prepareStems(StemAudio::Quality quality) { m_stems->prepareStems(quality); }

bool DJDeck::setMixMark(bool outro, std::optional<double> at) { return m_marks->setMixMark(outro, at); }
void DJDeck::clearMixMark(bool outro) { m_marks->clearMixMark(outro); }
void DJDeck::nudgeMixMark(bool outro, int bars) { m_marks->nudgeMixMark(outro, bars); }
bool DJDeck::adoptMixMarks() { return m_marks->adoptMixMarks(); }
double DJDeck::mixInPoint() const { return m_marks->mixInPoint(); }
std::optional<double> DJDeck::outroLength() const { return m_marks->outroLength(); }
double DJDeck::transitionStart(double length) const { return m_marks->transitionStart(length); }

B2BDeckState DJDeck::b2bState(double now) const { return m_mirror->b2bState(now); }
std::map<QString, double> DJDeck::b2bParameters() const { return m_mirror->b2bParameters(); }
void DJDeck::applyB2BParameter(B2BParameter parameter, double value) { m_mirror->applyB2BParameter(parameter, value); }
void DJDeck::applyB2BState(const B2BDeckState& state, std::optional<double> hostTime, std::optional<double> arrival,
                           double delay) {
    m_mirror->applyB2BState(state, hostTime, arrival, delay);
}
void DJDeck::applyB2BWaveformData(const B2BAsset& asset) { m_mirror->applyB2BWaveformData(asset); }
void DJDeck::adoptB2BWaveform(const Waveform& waveform, const QUuid& id, const QUuid& generation) {
    m_mirror->adoptB2BWaveform(waveform, id, generation);
}

}  // namespace marovelle
