#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "audio/core/BeatEffects.h"
#include "audio/core/EchoStyle.h"
#include "audio/deck/BeatFXPad.h"
#include "audio/deck/DeckSettings.h"
#include "audio/deck/PlayerTrack.h"
#include "audio/deck/StructureMarker.h"
#include "audio/stems/StemAudio.h"
#include "library/model/CueColor.h"
#include "library/model/DJMemory.h"
#include "library/model/Waveform.h"

namespace marovelle {

// Everything of one deck that its views show. Every write stores the value and announces a
// change of the deck, also when the value stays the same; the deck's owners write it, and so
// may the views, except the reported parameters (key lock, slip, the echo settings …), whose
// writes go through the deck's setters so the back-to-back partner hears of them.
class DeckState {
public:
    enum class SyncState { off, matched, tempo, locked };
    enum class MixerMode { eq, stems };

    static constexpr int pads = DJMemory::hotCueSlots;
    using CueSlots = std::array<std::optional<double>, pads>;
    using NameSlots = std::array<std::optional<QString>, pads>;
    using ColorSlots = std::array<std::optional<CueColor>, pads>;
    using StemGains = std::array<float, 4>;
    using OptionalDouble = std::optional<double>;
    using OptionalText = std::optional<QString>;

    // Runs after every write.
    std::function<void()> announce;
    // A change of the deck that lives in no field of its own.
    void touch() const {
        if (announce)
            announce();
    }

#define MAROVELLE_DECK_FIELD(Type, name, Setter, ...)      \
public:                                                    \
    const Type& name() const { return m_##name; }          \
    void Setter(Type value) {                              \
        m_##name = std::move(value);                       \
        touch();                                           \
    }                                                      \
                                                           \
private:                                                   \
    Type m_##name{__VA_ARGS__};

    // Track and loading.
    MAROVELLE_DECK_FIELD(std::optional<PlayerTrack>, track, setTrack)
    MAROVELLE_DECK_FIELD(std::optional<Waveform>, waveform, setWaveform)
    MAROVELLE_DECK_FIELD(double, duration, setDuration, 0)
    MAROVELLE_DECK_FIELD(bool, isPlaying, setIsPlaying, false)
    MAROVELLE_DECK_FIELD(bool, hasEnded, setHasEnded, false)
    MAROVELLE_DECK_FIELD(bool, isLoading, setIsLoading, false)
    MAROVELLE_DECK_FIELD(OptionalText, loadError, setLoadError)
    MAROVELLE_DECK_FIELD(OptionalDouble, bpm, setBpm)
    MAROVELLE_DECK_FIELD(QImage, artwork, setArtwork)
    MAROVELLE_DECK_FIELD(QImage, backdrop, setBackdrop)
    MAROVELLE_DECK_FIELD(bool, locked, storeLocked, false)

    // Transport and hand control.
    MAROVELLE_DECK_FIELD(bool, slip, storeSlip, false)
    MAROVELLE_DECK_FIELD(bool, headphoneCue, storeHeadphoneCue, false)
    MAROVELLE_DECK_FIELD(bool, keyLock, storeKeyLock, true)
    MAROVELLE_DECK_FIELD(int, keyShift, storeKeyShift, 0)

    // Tempo, beat grid and sync.
    MAROVELLE_DECK_FIELD(double, gridOffset, setGridOffset, 0)
    MAROVELLE_DECK_FIELD(bool, gridDetected, setGridDetected, false)
    MAROVELLE_DECK_FIELD(double, gridConfidence, setGridConfidence, 0)
    MAROVELLE_DECK_FIELD(OptionalDouble, gridDownbeatConfidence, setGridDownbeatConfidence)
    MAROVELLE_DECK_FIELD(bool, isAnalyzingGrid, setIsAnalyzingGrid, false)
    MAROVELLE_DECK_FIELD(OptionalText, gridAnalysisMessage, setGridAnalysisMessage)
    MAROVELLE_DECK_FIELD(std::optional<DJMemory::GridBackup>, gridBackup, setGridBackup)
    MAROVELLE_DECK_FIELD(OptionalDouble, firstKick, setFirstKick)
    MAROVELLE_DECK_FIELD(SyncState, syncState, setSyncState, SyncState::off)
    MAROVELLE_DECK_FIELD(bool, syncDrifted, setSyncDrifted, false)
    MAROVELLE_DECK_FIELD(OptionalText, syncMessage, setSyncMessage)
    MAROVELLE_DECK_FIELD(OptionalText, syncNote, setSyncNote)

    // Cues and loops.
    MAROVELLE_DECK_FIELD(double, cuePoint, setCuePoint, 0)
    MAROVELLE_DECK_FIELD(CueSlots, hotCues, setHotCues)
    MAROVELLE_DECK_FIELD(NameSlots, hotCueNames, setHotCueNames)
    MAROVELLE_DECK_FIELD(ColorSlots, hotCueColors, setHotCueColors)
    MAROVELLE_DECK_FIELD(CueSlots, hotLoopEnds, setHotLoopEnds)
    MAROVELLE_DECK_FIELD(std::vector<DJMemory::MemoryCue>, memoryCues, setMemoryCues)
    MAROVELLE_DECK_FIELD(std::vector<DJMemory::SavedLoop>, savedLoops, setSavedLoops)
    MAROVELLE_DECK_FIELD(OptionalDouble, loopBeats, setLoopBeats)
    MAROVELLE_DECK_FIELD(double, loopStart, setLoopStart, 0)
    MAROVELLE_DECK_FIELD(OptionalDouble, loopIn, setLoopIn)
    MAROVELLE_DECK_FIELD(OptionalDouble, rollBeats, setRollBeats)
    MAROVELLE_DECK_FIELD(double, beatJumpBeats, storeBeatJumpBeats, 4)
    MAROVELLE_DECK_FIELD(double, autoLoopBeats, storeAutoLoopBeats, 4)

    // Structure and mix marks.
    MAROVELLE_DECK_FIELD(std::vector<StructureMarker>, markers, setMarkers)
    MAROVELLE_DECK_FIELD(OptionalDouble, introEnd, setIntroEnd)
    MAROVELLE_DECK_FIELD(OptionalDouble, outroStart, setOutroStart)

    // Effects.
    MAROVELLE_DECK_FIELD(BeatEffects::Kind, fxKind, setFxKind, BeatEffects::Kind::none)
    MAROVELLE_DECK_FIELD(double, fxBeats, storeFxBeats, 4)
    MAROVELLE_DECK_FIELD(bool, fxHold, storeFxHold, false)
    MAROVELLE_DECK_FIELD(BeatFXPad::Pads, fxPads, setFxPads, BeatFXPad::builtIn())
    MAROVELLE_DECK_FIELD(bool, fxActive, setFxActive, false)
    MAROVELLE_DECK_FIELD(double, echoBeats, storeEchoBeats, 0.5)
    MAROVELLE_DECK_FIELD(double, echoFeedback, storeEchoFeedback, 0.42)
    MAROVELLE_DECK_FIELD(bool, echoEnabled, storeEchoEnabled, true)
    MAROVELLE_DECK_FIELD(EchoStyle, echoStyle, storeEchoStyle, EchoStyle::clean)
    MAROVELLE_DECK_FIELD(double, echoDucking, storeEchoDucking, 0)
    MAROVELLE_DECK_FIELD(double, reverbDecay, storeReverbDecay, 2.4)
    MAROVELLE_DECK_FIELD(bool, fxTails, storeFxTails, true)
    MAROVELLE_DECK_FIELD(bool, fxTailActive, setFxTailActive, false)
    MAROVELLE_DECK_FIELD(OptionalText, effectActive, setEffectActive)

    // Stems and channel knobs.
    MAROVELLE_DECK_FIELD(MixerMode, mixerMode, setMixerMode, MixerMode::eq)
    MAROVELLE_DECK_FIELD(StemAudio::Part, lowerStem, setLowerStem, StemAudio::Part::drums)
    MAROVELLE_DECK_FIELD(bool, stemsReady, setStemsReady, false)
    MAROVELLE_DECK_FIELD(bool, stemsLoading, setStemsLoading, false)
    MAROVELLE_DECK_FIELD(bool, stemsChecking, setStemsChecking, false)
    MAROVELLE_DECK_FIELD(OptionalText, stemError, setStemError)
    MAROVELLE_DECK_FIELD(StemGains, stemGains, setStemGains, 1.0f, 1.0f, 1.0f, 1.0f)
    MAROVELLE_DECK_FIELD(std::optional<StemAudio::Quality>, stemQuality, setStemQuality)
    MAROVELLE_DECK_FIELD(std::optional<StemWaveforms>, stemWaveforms, setStemWaveforms)
    MAROVELLE_DECK_FIELD(std::optional<StemAudio::Part>, stemSolo, setStemSolo)
    MAROVELLE_DECK_FIELD(bool, showsStemWaveforms, setShowsStemWaveforms, false)

    // Back-to-back.
    MAROVELLE_DECK_FIELD(std::optional<DeckSettings::WaveformStyle>, b2bWaveformStyle, setB2bWaveformStyle)

#undef MAROVELLE_DECK_FIELD

public:
    static QString rawValue(SyncState state);
    static std::optional<SyncState> syncStateFromRaw(const QString& raw);
    static QString rawValue(MixerMode mode);
    static std::optional<MixerMode> mixerModeFromRaw(const QString& raw);
};

}  // namespace marovelle
