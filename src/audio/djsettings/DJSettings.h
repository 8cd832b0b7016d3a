#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "audio/deck/DeckSettings.h"
#include "audio/djsettings/DJSettingChoices.h"
#include "audio/output/AudioReserve.h"
#include "audio/output/HeadphoneRouting.h"

namespace marovelle {

// Settings stored as they are, with no effect beyond storing: name, Name, key, default.
#define MAROVELLE_DJ_PLAIN_FLAGS(X)                                                                     \
    X(tracklistFloats, TracklistFloats, "djTracklistFloats", false)                                     \
    X(slimHeader, SlimHeader, "djSlimHeader", false)                                                    \
    X(rememberCues, RememberCues, "djRememberCues", true)                                               \
    X(showStructure, ShowStructure, "djStructure", true)                                                \
    X(coverOnPlatter, CoverOnPlatter, "djCoverPlatter", true)                                           \
    X(keyLockDefault, KeyLockDefault, "djKeyLock", true)                                                \
    X(showBeatGrid, ShowBeatGrid, "djBeatGrid", true)                                                   \
    X(autoGainMatch, AutoGainMatch, "djAutoGain", true)                                                 \
    X(quantize, Quantize, "djQuantize", true)                                                           \
    X(audibleScrub, AudibleScrub, "djAudibleScrub", true)                                               \
    X(lockPlayingDeck, LockPlayingDeck, "djLockPlaying", true)                                          \
    X(autoHotCues, AutoHotCues, "djAutoHotCues", true)                                                  \
    X(jogVinylMode, JogVinylMode, "djJogVinyl", true)                                                   \
    X(crowdOnController, CrowdOnController, "djCrowdOnController", false)                               \
    X(autoCueOnLoad, AutoCueOnLoad, "djAutoCue", true)                                                  \
    X(timeRemaining, TimeRemaining, "djTimeRemain", true)
// Flags read with the settings' own boolean conversion (absent: false).
#define MAROVELLE_DJ_CONVERTED_FLAGS(X)                                                                 \
    X(crossfaderHamster, CrossfaderHamster, "djHamster")                                                \
    X(recordingLossless, RecordingLossless, "djRecordingLossless")
#define MAROVELLE_DJ_PLAIN_NUMBERS(X)                                                                   \
    X(jogSensitivity, JogSensitivity, "djJogSensitivity", 1.0)                                          \
    X(nudgeSensitivity, NudgeSensitivity, "djNudgeSensitivity", 0.25)                                   \
    X(endWarning, EndWarning, "djEndWarning", 30.0)                                                     \
    X(transitionBeats, TransitionBeats, "djTransitionBeats", 16.0)

// The persisted preferences of DJ mode: the application owns the one object, on the main
// thread, and hands it to the engine, the controller and the views. Setting a field writes its
// key at once and then runs the field's change effect: output settings ask the running engine
// to rebuild its output (or, inside an output batch, only mark that as pending).
class DJSettings : public QObject {
    Q_OBJECT

public:
    using SyncMode = djsettings::SyncMode;
    using CueMode = djsettings::CueMode;
    using WaveformStyle = djsettings::WaveformStyle;
    using WaveformPlacement = djsettings::WaveformPlacement;
    using CrossfaderCurve = djsettings::CrossfaderCurve;

    // Migrates the waveform style, then reads every key.
    explicit DJSettings(QObject* parent = nullptr);

#define MAROVELLE_DJ_FLAG_ACCESS(name, Name, key, ...) \
    bool name() const { return m_##name; }             \
    void set##Name(bool value);
    MAROVELLE_DJ_PLAIN_FLAGS(MAROVELLE_DJ_FLAG_ACCESS)
    MAROVELLE_DJ_CONVERTED_FLAGS(MAROVELLE_DJ_FLAG_ACCESS)
#undef MAROVELLE_DJ_FLAG_ACCESS
#define MAROVELLE_DJ_NUMBER_ACCESS(name, Name, key, fallback) \
    double name() const { return m_##name; }                  \
    void set##Name(double value);
    MAROVELLE_DJ_PLAIN_NUMBERS(MAROVELLE_DJ_NUMBER_ACCESS)
#undef MAROVELLE_DJ_NUMBER_ACCESS

    // What the decks follow, kept up to date with the fields; the decks hold on to it.
    const DeckSettings& deckSettings() const { return m_deck; }
    // Sets (and stores) every field the decks follow.
    void setDeckSettings(const DeckSettings& settings);

    double pitchRange() const { return m_pitchRange; }
    void setPitchRange(double value);
    // 6 → 10 → 16 → 50 → 6; anything else moves to 50.
    void cycleTempoRange();
    SyncMode syncMode() const { return m_syncMode; }
    void setSyncMode(SyncMode mode);
    CueMode cueMode() const { return m_cueMode; }
    void setCueMode(CueMode mode);
    WaveformStyle waveformStyle() const { return m_waveformStyle; }
    void setWaveformStyle(WaveformStyle style);
    WaveformPlacement waveformPlacement() const { return m_waveformPlacement; }
    void setWaveformPlacement(WaveformPlacement placement);
    // Kept as set; stored clamped to 0 … 1.
    double deckFill() const { return m_deckFill; }
    void setDeckFill(double value);
    double crossfaderSharpness() const { return m_crossfaderSharpness; }
    void setCrossfaderSharpness(double value);
    CrossfaderCurve crossfaderCurve() const;
    // Called after the crossfader curve changed; the engine sets it.
    std::function<void()> onMixerChange;
    // The crossfader position negated while the crossfader is reversed.
    double applyHamster(double position) const { return m_crossfaderHamster ? -position : position; }
    int recordingBitrate() const { return m_recordingBitrate; }
    void setRecordingBitrate(int kbps);
    double waveformWindow() const { return m_waveformWindow; }
    void setWaveformWindow(double seconds);
    // Pinch zoom of the scrolling waveforms; a sixth of the delta is one second. False for no delta.
    bool zoom(double delta);
    double zoomPending = 0;
    // Played when a zoom step changes the window (a haptic detent); set by the application.
    std::function<void()> detentPulse;
    double quantizeResolution() const { return m_quantizeResolution; }
    // Anything but 0.125, 0.25, 0.5 or 1 becomes 1.
    void setQuantizeResolution(double beats);
    bool midiEnabled() const { return m_midiEnabled; }
    void setMidiEnabled(bool on);

    QString outputDeviceUID() const { return m_outputDeviceUID; }
    void setOutputDeviceUID(const QString& uid);
    int masterChannel() const { return m_masterChannel; }
    void setMasterChannel(int channel);
    HeadphoneRouting headphoneRouting() const { return m_headphoneRouting; }
    void setHeadphoneRouting(HeadphoneRouting routing);
    int headphoneChannel() const { return m_headphoneChannel; }
    void setHeadphoneChannel(int channel);
    QString headphoneDeviceUID() const { return m_headphoneDeviceUID; }
    void setHeadphoneDeviceUID(const QString& uid);
    int headphoneDeviceChannel() const { return m_headphoneDeviceChannel; }
    void setHeadphoneDeviceChannel(int channel);
    bool masterLimiter() const { return m_masterLimiter; }
    void setMasterLimiter(bool on);
    bool monoMaster() const { return m_monoMaster; }
    void setMonoMaster(bool on);
    AudioReserve::Choice audioReserve() const { return m_audioReserve; }
    void setAudioReserve(AudioReserve::Choice choice);

    // The last name the engine found for the master device; stored only when it changes.
    static QString outputDeviceName();
    static void setOutputDeviceName(const QString& name);

    const QStringList& dismissedAudioAdvice() const { return m_dismissedAudioAdvice; }
    // Appends the key when it is not there yet and stores the list.
    void dismissAudioAdvice(const QString& key);

    // Output batching: while set, output changes only mark `outputChangePending`.
    bool batchingOutput = false;
    bool outputChangePending = false;
    // Ends a batch: when an output change is pending, clears it and asks for one rebuild.
    void endOutputBatch();

signals:
    // Any field changed (also when a value was set again).
    void changed();
    // An output setting changed outside a batch: the running engine restarts (not forced).
    void outputRebuildRequested();
    // `audioReserve` changed: the running engine applies it (never held back by a batch).
    void audioReserveChangeRequested();
    // The MIDI controller follows this: on starts it, off disconnects it.
    void midiEnabledChanged(bool on);

private:
    void outputChanged(bool differs);
    void refreshDeckSettings();
    template <class T>
    void setChoice(T& field, T value, const QString& key);

#define MAROVELLE_DJ_FLAG_FIELD(name, Name, key, ...) bool m_##name = false;
    MAROVELLE_DJ_PLAIN_FLAGS(MAROVELLE_DJ_FLAG_FIELD)
    MAROVELLE_DJ_CONVERTED_FLAGS(MAROVELLE_DJ_FLAG_FIELD)
#undef MAROVELLE_DJ_FLAG_FIELD
#define MAROVELLE_DJ_NUMBER_FIELD(name, Name, key, fallback) double m_##name = fallback;
    MAROVELLE_DJ_PLAIN_NUMBERS(MAROVELLE_DJ_NUMBER_FIELD)
#undef MAROVELLE_DJ_NUMBER_FIELD

    double m_pitchRange = 16;
    SyncMode m_syncMode = SyncMode::lock;
    CueMode m_cueMode = CueMode::cdj;
    WaveformStyle m_waveformStyle = WaveformStyle::pioneer;
    WaveformPlacement m_waveformPlacement = WaveformPlacement::full;
    double m_deckFill = 1.0;
    double m_crossfaderSharpness = 0;
    int m_recordingBitrate = 256;
    double m_waveformWindow = 5.0;
    double m_quantizeResolution = 1.0;
    bool m_midiEnabled = true;
    QString m_outputDeviceUID;
    int m_masterChannel = 0;
    HeadphoneRouting m_headphoneRouting = HeadphoneRouting::off;
    int m_headphoneChannel = 2;
    QString m_headphoneDeviceUID;
    int m_headphoneDeviceChannel = 0;
    bool m_masterLimiter = true;
    bool m_monoMaster = false;
    AudioReserve::Choice m_audioReserve = AudioReserve::Choice::automatic;
    QStringList m_dismissedAudioAdvice;
    DeckSettings m_deck;
};

}  // namespace marovelle
