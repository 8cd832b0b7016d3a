#include "audio/deck/DeckMirror.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckCues.h"
#include "audio/deck/DeckGrid.h"
#include "audio/deck/DeckHand.h"
#include "audio/deck/DeckLoops.h"
#include "audio/deck/DeckMarks.h"
#include "audio/deck/DeckTransport.h"
#include "audio/deck/PlayerTrack.h"
#include "b2b/protocol/B2BValueCoding.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

constexpr qsizetype nameBytes = 320;
constexpr std::size_t listCap = 128;

std::optional<QString> shortened(const std::optional<QString>& text, qsizetype bytes) {
    return text ? std::optional(b2bcoding::cutUtf8(*text, bytes)) : std::nullopt;
}

// Assigns only a changed value, so observers of an unchanged one get no signal.
template <typename T, typename Store>
void follow(const T& current, const T& next, Store store) {
    if (current != next)
        store(next);
}

}  // namespace

// MARK: the host's side

B2BTrack DeckMirror::b2bTrack(const PlayerTrack& track) {
    B2BTrack wire;
    wire.id = track.id;
    wire.title = b2bcoding::cutUtf8(track.title, B2BTrack::maxTextBytes);
    wire.artist = shortened(track.subtitle, B2BTrack::maxTextBytes);
    if (track.analysis) {
        if (const auto bpm = track.analysis->bpm; bpm && std::isfinite(*bpm) && *bpm >= 0 && *bpm <= 1000)
            wire.bpm = bpm;
        if (const auto key = track.analysis->key; key && *key >= 0 && *key <= 23)
            wire.key = key;
    }
    return wire;
}

std::map<QString, double> DeckMirror::b2bParameters() const {
    const DeckState& state = m_deck.state();
    const DeckControls& strip = *m_deck.controls();
    const auto flag = [](bool on) { return on ? 1.0 : 0.0; };
    std::map<QString, double> table;
    for (int code = 0; code <= static_cast<int>(DeckControls::Key::fxDepth); ++code) {
        const auto key = static_cast<DeckControls::Key>(code);
        table[DeckControls::parameter(key).name()] = strip.value(key);
    }
    const auto put = [&table](B2BParameter parameter, double value) { table[parameter.name()] = value; };
    put(B2BParameter::keyLock, flag(state.keyLock()));
    put(B2BParameter::keyShift, double(state.keyShift()));
    put(B2BParameter::headphoneCue, flag(state.headphoneCue()));
    put(B2BParameter::slip, flag(state.slip()));
    put(B2BParameter::locked, flag(state.locked()));
    put(B2BParameter::fxHold, flag(state.fxHold()));
    put(B2BParameter::echoBeats, state.echoBeats());
    put(B2BParameter::echoFeedback, state.echoFeedback());
    put(B2BParameter::echoEnabled, flag(state.echoEnabled()));
    put(B2BParameter::echoStyle, double(static_cast<int>(state.echoStyle())));
    put(B2BParameter::echoDucking, state.echoDucking());
    put(B2BParameter::reverbDecay, state.reverbDecay());
    put(B2BParameter::fxTails, flag(state.fxTails()));
    put(B2BParameter::fxBeats, state.fxBeats());
    put(B2BParameter::beatJumpBeats, state.beatJumpBeats());
    put(B2BParameter::autoLoopBeats, state.autoLoopBeats());
    return table;
}

B2BDeckState DeckMirror::b2bState(double now) const {
    const DeckState& state = m_deck.state();
    const DeckMotion& motion = *m_deck.motion();
    B2BDeckState s;
    s.side = m_deck.letter();
    s.generation = m_deck.listeningSession;
    if (state.track())
        s.track = b2bTrack(*state.track());
    s.duration = state.duration();
    const double elapsed = std::clamp(now - motion.frameTime(), -0.05, 0.05);
    double position = motion.position() + motion.rate() * elapsed;
    if (position >= state.duration())
        position = state.duration();
    s.position = std::max(position, 0.0);
    s.speed = motion.rate();
    s.level = motion.level();
    s.playing = state.isPlaying();
    s.loading = state.isLoading();
    if (state.loadError())
        s.error = localizedText(QStringLiteral("Der Track konnte am Host nicht geladen werden."));
    s.bpm = state.bpm();
    s.parameters = b2bParameters();
    s.cuePoint = state.cuePoint();
    s.cues.assign(state.hotCues().begin(), state.hotCues().end());
    s.gridOffset = state.gridOffset();
    s.gridDetected = state.gridDetected();
    s.gridConfidence = state.gridConfidence();
    s.firstKick = state.firstKick();
    s.sync = DeckState::rawValue(state.syncState());
    s.syncMessage = state.syncMessage();
    s.syncDrifted = state.syncDrifted();
    s.loopBeats = state.loopBeats();
    s.loopStart = state.loopStart();
    s.loopIn = state.loopIn();
    for (std::size_t i = 0; i < std::min(state.savedLoops().size(), listCap); ++i) {
        DJMemory::SavedLoop loop = state.savedLoops()[i];
        loop.name = shortened(loop.name, nameBytes);
        s.savedLoops.push_back(loop);
    }
    s.rollBeats = state.rollBeats();
    s.effect = state.effectActive();
    s.fxKind = static_cast<int>(state.fxKind());
    s.fxBeats = state.fxBeats();
    s.fxActive = state.fxActive();
    s.mixerMode = DeckState::rawValue(state.mixerMode());
    s.lowerStem = static_cast<int>(state.lowerStem());
    s.stemsReady = state.stemsReady();
    s.stemsLoading = state.stemsLoading() || state.stemsChecking();
    if (state.stemError())
        s.stemError = localizedText(QStringLiteral("Die Stems sind am Host gerade nicht verfügbar."));
    s.stemGains.assign(state.stemGains().begin(), state.stemGains().end());
    if (state.stemSolo())
        s.stemSolo = static_cast<int>(*state.stemSolo());
    if (state.waveform())
        s.waveformID = state.waveform()->id;
    if (state.stemWaveforms())
        s.stemWaveformID = state.stemWaveforms()->id;
    if (const DeckCore* core = m_deck.core())
        s.appliedSerial = core->snapshot.read().serial;
    B2BAnnotations& notes = s.annotations;
    notes.hotCueNames.clear();
    for (const auto& name : state.hotCueNames())
        notes.hotCueNames.push_back(shortened(name, nameBytes));
    notes.hotCueColors.assign(state.hotCueColors().begin(), state.hotCueColors().end());
    notes.hotLoopEnds.assign(state.hotLoopEnds().begin(), state.hotLoopEnds().end());
    notes.memoryCues.clear();
    for (std::size_t i = 0; i < std::min(state.memoryCues().size(), listCap); ++i) {
        DJMemory::MemoryCue cue = state.memoryCues()[i];
        cue.name = shortened(cue.name, nameBytes);
        notes.memoryCues.push_back(cue);
    }
    notes.gridBackup = state.gridBackup();
    notes.gridIsManual = m_deck.grid().gridIsManual;
    notes.introEnd = state.introEnd();
    notes.outroStart = state.outroStart();
    notes.cuePreviewing = m_deck.cues().cuePreviewing;
    notes.cueArmed = m_deck.cues().cueArmed;
    notes.scratching = m_deck.hand().scratching();
    notes.syncNote = state.syncNote();
    s.fxTailActive = state.fxTailActive();
    return s;
}

// MARK: the guest's side

void DeckMirror::applyB2BParameter(B2BParameter parameter, double value) {
    if (parameter.isMixer() || !parameter.accepts(value))
        return;
    if (const auto key = DeckControls::key(parameter)) {
        m_deck.controls()->set(*key, value);
        return;
    }
    const bool on = value == 1.0;
    switch (parameter) {
    case B2BParameter::keyLock: m_deck.setKeyLock(on); break;
    case B2BParameter::keyShift: m_deck.setKeyShift(int(std::lround(value))); break;
    case B2BParameter::headphoneCue: m_deck.setHeadphoneCue(on); break;
    case B2BParameter::slip: m_deck.setSlip(on); break;
    case B2BParameter::locked: m_deck.setLocked(on); break;
    case B2BParameter::fxHold: m_deck.setFxHold(on); break;
    case B2BParameter::echoBeats: m_deck.setEchoBeats(value); break;
    case B2BParameter::echoFeedback: m_deck.setEchoFeedback(value); break;
    case B2BParameter::echoEnabled: m_deck.setEchoEnabled(on); break;
    case B2BParameter::echoStyle:
        if (const auto style = echoStyleFromRaw(int(std::lround(value))))
            m_deck.setEchoStyle(*style);
        break;
    case B2BParameter::echoDucking: m_deck.setEchoDucking(value); break;
    case B2BParameter::reverbDecay: m_deck.setReverbDecay(value); break;
    case B2BParameter::fxTails: m_deck.setFxTails(on); break;
    case B2BParameter::fxBeats: m_deck.setFxBeats(value); break;
    case B2BParameter::beatJumpBeats: m_deck.setBeatJumpBeats(value); break;
    case B2BParameter::autoLoopBeats: m_deck.setAutoLoopBeats(value); break;
    default: break;
    }
}

void DeckMirror::applyB2BState(const B2BDeckState& s, std::optional<double> hostTime, std::optional<double> arrival,
                               double delay) {
    if (!m_deck.b2bMirror || s.side != m_deck.letter() || !s.isValid())
        return;
    DeckState& state = m_deck.state();
    m_deck.b2bApplying = true;
    if (b2bGeneration != s.generation) {
        b2bDetailWaveformID.reset();
        b2bPlayhead = B2BPlayhead{};
        state.setWaveform(std::nullopt);
        state.setStemWaveforms(std::nullopt);
    }
    b2bGeneration = s.generation;

    const B2BAnnotations& notes = s.annotations;
    const bool refresh = state.introEnd() != notes.introEnd || state.outroStart() != notes.outroStart ||
                         state.gridOffset() != s.gridOffset || state.bpm() != s.bpm;

    const auto fill = [](const auto& list, auto cells) {
        for (std::size_t i = 0; i < cells.size() && i < list.size(); ++i)
            cells[i] = list[i];
        return cells;
    };
    follow(state.hotCueNames(), fill(notes.hotCueNames, DeckState::NameSlots{}), [&](auto v) { state.setHotCueNames(v); });
    follow(state.hotCueColors(), fill(notes.hotCueColors, DeckState::ColorSlots{}),
           [&](auto v) { state.setHotCueColors(v); });
    follow(state.hotLoopEnds(), fill(notes.hotLoopEnds, DeckState::CueSlots{}), [&](auto v) { state.setHotLoopEnds(v); });
    follow(state.memoryCues(), notes.memoryCues, [&](auto v) { state.setMemoryCues(v); });
    follow(state.gridBackup(), notes.gridBackup, [&](auto v) { state.setGridBackup(v); });
    if (m_deck.grid().gridIsManual != notes.gridIsManual)
        m_deck.grid().gridIsManual = notes.gridIsManual;
    follow(state.introEnd(), notes.introEnd, [&](auto v) { state.setIntroEnd(v); });
    follow(state.outroStart(), notes.outroStart, [&](auto v) { state.setOutroStart(v); });

    DeckCues& cues = m_deck.cues();
    if (cues.cuePreviewing != notes.cuePreviewing || cues.cueArmed != notes.cueArmed)
        state.touch();
    cues.cuePreviewing = notes.cuePreviewing;
    cues.cueArmed = notes.cueArmed;
    m_deck.hand().setScratching(notes.scratching);
    follow(state.syncNote(), notes.syncNote, [&](auto v) { state.setSyncNote(v); });

    const std::optional<QUuid> shownID = state.track() ? std::optional(state.track()->id) : std::nullopt;
    const std::optional<QUuid> hostID = s.track ? std::optional(s.track->id) : std::nullopt;
    if (shownID != hostID) {
        state.setTrack(s.track ? std::optional(PlayerTrack::from(jobFromB2BTrack(*s.track))) : std::nullopt);
        state.setWaveform(std::nullopt);
        state.setArtwork({});
        state.setBackdrop({});
        state.setStemWaveforms(std::nullopt);
        m_deck.marks().detectedMarkers.clear();
        state.setMarkers({});
    }
    if (state.track()) {
        const QString title = s.track ? s.track->title : QString();
        const std::optional<QString> subtitle = s.track ? s.track->artist : std::nullopt;
        if (state.track()->title != title) {
            PlayerTrack track = *state.track();
            track.title = title;
            state.setTrack(track);
        }
        if (state.track()->subtitle != subtitle) {
            PlayerTrack track = *state.track();
            track.subtitle = subtitle;
            state.setTrack(track);
        }
    }

    follow(state.duration(), s.duration, [&](auto v) { state.setDuration(v); });
    follow(state.isPlaying(), s.playing, [&](auto v) { state.setIsPlaying(v); });
    follow(state.isLoading(), s.loading, [&](auto v) { state.setIsLoading(v); });
    follow(state.loadError(), s.error, [&](auto v) { state.setLoadError(v); });
    follow(state.bpm(), s.bpm, [&](auto v) { state.setBpm(v); });

    const std::map<QString, double> own = b2bParameters();
    for (const auto& [name, value] : s.parameters) {
        const auto parameter = B2BParameter::fromName(name);
        if (!parameter)
            continue;
        if (const auto known = own.find(name); known != own.end() && known->second == value)
            continue;
        applyB2BParameter(*parameter, value);
    }

    follow(state.cuePoint(), s.cuePoint, [&](auto v) { state.setCuePoint(v); });
    follow(state.hotCues(), fill(s.cues, DeckState::CueSlots{}), [&](auto v) { state.setHotCues(v); });
    if (s.loopBeats && s.bpm)
        m_deck.loops().lastLoop = DeckLoops::Loop{s.loopStart, *s.loopBeats * 60 / *s.bpm};
    follow(state.gridOffset(), s.gridOffset, [&](auto v) { state.setGridOffset(v); });
    follow(state.gridDetected(), s.gridDetected, [&](auto v) { state.setGridDetected(v); });
    follow(state.gridConfidence(), s.gridConfidence, [&](auto v) { state.setGridConfidence(v); });
    follow(state.firstKick(), s.firstKick, [&](auto v) { state.setFirstKick(v); });
    if (refresh)
        m_deck.marks().refreshMarkers();

    if (const auto sync = DeckState::syncStateFromRaw(s.sync); sync && *sync != state.syncState())
        state.setSyncState(*sync);
    follow(state.syncMessage(), s.syncMessage, [&](auto v) { state.setSyncMessage(v); });
    follow(state.syncDrifted(), s.syncDrifted, [&](auto v) { state.setSyncDrifted(v); });
    follow(state.loopBeats(), s.loopBeats, [&](auto v) { state.setLoopBeats(v); });
    follow(state.loopStart(), s.loopStart, [&](auto v) { state.setLoopStart(v); });
    follow(state.loopIn(), s.loopIn, [&](auto v) { state.setLoopIn(v); });
    follow(state.savedLoops(), s.savedLoops, [&](auto v) { state.setSavedLoops(v); });
    follow(state.rollBeats(), s.rollBeats, [&](auto v) { state.setRollBeats(v); });
    follow(state.effectActive(), s.effect, [&](auto v) { state.setEffectActive(v); });
    if (s.fxKind != static_cast<int>(state.fxKind()))
        state.setFxKind(BeatEffects::kindFromRaw(int(s.fxKind)).value_or(BeatEffects::Kind::none));
    follow(state.fxBeats(), s.fxBeats, [&](auto v) { state.storeFxBeats(v); });
    follow(state.fxActive(), s.fxActive, [&](auto v) { state.setFxActive(v); });
    follow(state.fxTailActive(), s.fxTailActive, [&](auto v) { state.setFxTailActive(v); });
    if (const auto mode = DeckState::mixerModeFromRaw(s.mixerMode); mode && *mode != state.mixerMode())
        state.setMixerMode(*mode);
    if (s.lowerStem != static_cast<int>(state.lowerStem()) && s.lowerStem >= 0 && s.lowerStem <= 3)
        state.setLowerStem(static_cast<StemAudio::Part>(s.lowerStem));
    follow(state.stemsReady(), s.stemsReady, [&](auto v) { state.setStemsReady(v); });
    follow(state.stemsLoading(), s.stemsLoading, [&](auto v) { state.setStemsLoading(v); });
    follow(state.stemError(), s.stemError, [&](auto v) { state.setStemError(v); });
    DeckState::StemGains gains{};
    for (std::size_t i = 0; i < gains.size() && i < s.stemGains.size(); ++i)
        gains[i] = s.stemGains[i];
    follow(state.stemGains(), gains, [&](auto v) { state.setStemGains(v); });
    const std::optional<StemAudio::Part> solo =
        s.stemSolo && *s.stemSolo >= 0 && *s.stemSolo <= 3 ? std::optional(static_cast<StemAudio::Part>(*s.stemSolo))
                                                           : std::nullopt;
    follow(state.stemSolo(), solo, [&](auto v) { state.setStemSolo(v); });

    const double now = arrival.value_or(DJDeck::hostNow());
    const double source = hostTime.value_or(now);
    const double shown = b2bPlayhead.advance(s, source, now, std::clamp(delay, 0.0, 0.2));
    m_deck.transport().setDisplayPosition(shown, s.speed, now);
    if (m_deck.motion()->level() != s.level)
        m_deck.motion()->setLevel(s.level);
    m_deck.b2bApplying = false;
}

void DeckMirror::applyB2BWaveformData(const B2BAsset& asset) {
    if (!m_deck.b2bMirror || !asset.isValid() || asset.side != m_deck.letter() || asset.generation != b2bGeneration)
        return;
    const auto inRange = [](const std::vector<float>& values) {
        return std::ranges::all_of(values, [](float v) { return v >= 0 && v <= 1; });
    };
    const std::size_t points = asset.amplitude.size();
    if (points > B2BAsset::maxPoints || asset.low.size() != points || asset.mid.size() != points ||
        asset.high.size() != points || !inRange(asset.amplitude) || !inRange(asset.low) || !inRange(asset.mid) ||
        !inRange(asset.high) || (asset.cover && asset.cover->size() > B2BAsset::maxCoverBytes))
        return;
    DeckState& state = m_deck.state();
    if (points > 0 && (!b2bDetailWaveformID || b2bDetailWaveformID != asset.waveformID)) {
        Waveform coarse;
        coarse.id = QUuid::createUuid();
        coarse.amplitude = asset.amplitude;
        coarse.low = asset.low;
        coarse.mid = asset.mid;
        coarse.high = asset.high;
        state.setWaveform(coarse);
        m_deck.marks().detectedMarkers =
            detectStructureMarkers(coarse, state.duration(), m_deck.secondsPerBeat(), state.gridOffset());
        m_deck.marks().refreshMarkers();
    }
    if (asset.cover)
        state.setArtwork(QImage::fromData(*asset.cover));
    if (!asset.stemPeaks.empty() && state.duration() > 0) {
        StemWaveforms lanes;
        for (std::size_t i = 0; i + 3 < asset.stemPeaks.size(); i += 4)
            lanes.peaks.push_back({asset.stemPeaks[i], asset.stemPeaks[i + 1], asset.stemPeaks[i + 2], asset.stemPeaks[i + 3]});
        lanes.secondsPerBin = state.duration() / double(lanes.peaks.size());
        lanes.duration = state.duration();
        state.setStemWaveforms(lanes);
    }
}

void DeckMirror::adoptB2BWaveform(const Waveform& waveform, const QUuid& id, const QUuid& generation) {
    if (!m_deck.b2bMirror || generation != b2bGeneration)
        return;
    DeckState& state = m_deck.state();
    state.setWaveform(waveform);
    b2bDetailWaveformID = id;
    m_deck.marks().detectedMarkers =
        detectStructureMarkers(waveform, state.duration(), m_deck.secondsPerBeat(), state.gridOffset());
    m_deck.marks().refreshMarkers();
}

}  // namespace marovelle
