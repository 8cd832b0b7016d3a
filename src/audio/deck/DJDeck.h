#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "audio/core/DeckCommand.h"
#include "audio/core/DeckCore.h"
#include "audio/core/RenderTiming.h"
#include "audio/core/Side.h"
#include "audio/core/TrackAudio.h"
#include "audio/deck/DJFXPreset.h"
#include "audio/deck/DeckClock.h"
#include "audio/deck/DeckControls.h"
#include "audio/deck/DeckMotion.h"
#include "audio/deck/DeckServices.h"
#include "audio/deck/DeckSettings.h"
#include "audio/deck/DeckState.h"
#include "audio/deck/PlayerTrack.h"
#include "b2b/protocol/B2BAction.h"
#include "b2b/protocol/B2BAsset.h"
#include "b2b/protocol/B2BDeckState.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

class Clock;
class DeckCues;
class DeckEffects;
class DeckGrid;
class DeckHand;
class DeckLoader;
class DeckLoops;
class DeckMarks;
class DeckMirror;
class DeckStemControl;
class DeckSync;
class DeckTransport;

// One DJ deck: what its views show, the operations that play it, and its render core. Every
// operation is first offered to the back-to-back gate and runs locally only when the gate does
// not take it; the audio side is reached only through the core's queues and cells. The deck
// delegates each group of operations to an owner of its own and stays the one object callers
// talk to. Main thread only.
class DJDeck : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)

public:
    using SyncState = DeckState::SyncState;
    using MixerMode = DeckState::MixerMode;
    using Pulse = DeckServices::Pulse;
    using AudioReady = std::function<void(bool)>;
    using WhenReady = std::function<void()>;

    // Where and when a silent slip playhead started.
    struct SlipAnchor {
        double position = 0;
        double date = 0;
    };

    DJDeck(Side side, BackgroundWork& work, Clock& timers, const DeckSettings& settings, DeckServices services = {},
           QObject* parent = nullptr);
    ~DJDeck() override;

    const Side side;
    QString letter() const { return side == Side::a ? QStringLiteral("A") : QStringLiteral("B"); }

    DeckState& state() { return m_state; }
    const DeckState& state() const { return m_state; }
    DeckControls* controls() const { return m_controls; }
    DeckMotion* motion() const { return m_motion; }
    DeckClock* seconds() const { return m_seconds; }
    const DeckSettings& settings() const { return m_settings; }
    const DeckServices& services() const { return m_services; }
    BackgroundWork& work() const { return m_work; }

    // The owners, for each other and for tests.
    DeckTransport& transport() const { return *m_transport; }
    DeckHand& hand() const { return *m_hand; }
    DeckCues& cues() const { return *m_cues; }
    DeckLoops& loops() const { return *m_loops; }
    DeckGrid& grid() const { return *m_grid; }
    DeckSync& sync() const { return *m_sync; }
    DeckEffects& effects() const { return *m_effects; }
    DeckStemControl& stems() const { return *m_stems; }
    DeckLoader& loader() const { return *m_loader; }
    DeckMarks& marks() const { return *m_marks; }
    DeckMirror& mirror() const { return *m_mirror; }

    // --- the render core
    // Makes the render core for the engine's rate and brings it to the strip's values. Once.
    void attach(double sampleRate, std::shared_ptr<RenderTiming> timing);
    DeckCore* core() const { return m_core.get(); }
    // Numbers and queues a command; nothing (and no serial) when there is no core or the queue
    // is full. A command that moves the playhead becomes the position serial.
    std::optional<std::uint64_t> send(DeckCommand command);
    std::optional<std::uint64_t> send(DeckCommand::Kind kind, double value = 0, double value2 = 0, bool flag = false);
    // The serial of the last command queued.
    std::uint64_t serial() const;
    // The newest command that set the playhead; older render reports are ignored.
    std::uint64_t positionSerial = 0;
    // Audio and stems the render may still read, freed once it applied what replaced them.
    std::size_t retiredCount() const;
    // Speed and key into the core (tempo, bend, key lock, key shift), then the FX push.
    void applyRate();
    void applyEQ();
    void applyFilter();

    // --- the back-to-back gate
    // Offers the action with this deck's letter; true when the session took it. While state
    // is applied in bulk nothing is offered and the answer is whether the deck mirrors.
    bool forwardToB2B(B2BAction action);
    bool offer(B2BAction::Operation operation, std::vector<double> values = {}, bool flag = false,
               std::optional<QUuid> identifier = std::nullopt, std::optional<QString> text = std::nullopt);
    // Reports a parameter change as a `set` action.
    bool forwardParameter(B2BParameter parameter, double value);
    std::function<bool(const B2BAction&)> b2bInput;
    bool b2bMirror = false;
    bool b2bApplying = false;

    // --- time and wiring
    // The deck's time in seconds; the offline engine puts its simulated clock here.
    std::function<double()> clock;
    double now() const { return clock(); }
    // The host clock of the render threads, in seconds.
    static double hostNow();
    Clock& timers() const { return m_clock; }
    // Runs file and analysis work off the main thread; tests hold it back.
    std::function<void(BackgroundWork::Priority, std::function<void()>)> runInBackground;
    void pulse(Pulse kind) const;
    // Runs `step` on the main thread, if the deck is still there by then. Any thread.
    static void later(const QPointer<DJDeck>& deck, std::function<void(DJDeck&)> step);

    // Whether the audio engine the deck is attached to runs; playback and scrubbing need it.
    std::function<bool()> engineRunning;
    std::function<void()> onLoad;
    std::function<void()> onGainChange;
    std::function<std::shared_ptr<TrackAudio>(const QString& url)> audioLookup;
    std::function<bool()> prefersBarAlignment = [] { return false; };
    std::function<std::optional<DJMemory>(const QUuid&)> memorySource;
    std::function<void(const QUuid&, const DJMemory&)> memorySink;
    std::function<QString()> memoryAccount;
    std::function<void(const QUuid&, const DJMemory&, const QString&)> accountMemorySink;
    QString loadedMemoryAccount = QStringLiteral("local");
    std::optional<QString> loadedBy;

    QUuid listeningSession = QUuid::createUuid();
    double gainTrim = 1.0;
    double outputLatency = 0;
    bool extrapolates = true;
    double bendAmount = 0;
    std::optional<SlipAnchor> slipAnchor;

    // --- published values with side effects: store, report, then act unless the session took it
    void setKeyLock(bool on);
    void setKeyShift(int semitones);
    void setHeadphoneCue(bool on);
    void setSlip(bool on);
    void setLocked(bool on);
    void setFxHold(bool on);
    void setEchoBeats(double beats);
    void setEchoFeedback(double feedback);
    void setEchoEnabled(bool on);
    void setEchoStyle(EchoStyle style);
    void setEchoDucking(double ducking);
    void setReverbDecay(double decay);
    void setFxTails(bool on);
    void setFxBeats(double beats);
    void setBeatJumpBeats(double beats);
    void setAutoLoopBeats(double beats);
    // The echo send: switches the echo on first when the send opens.
    void setEcho(double send);
    // The strip's headphone step after `headphoneCue` changed: report, then the core's cell.
    void headphoneCueDidSet();

    // --- reading the deck
    const std::optional<PlayerTrack>& track() const { return m_state.track(); }
    bool isPlaying() const { return m_state.isPlaying(); }
    bool isLoading() const { return m_state.isLoading(); }
    bool hasEnded() const { return m_state.hasEnded(); }
    double duration() const { return m_state.duration(); }
    std::optional<double> bpm() const { return m_state.bpm(); }
    const std::optional<QString>& loadError() const { return m_state.loadError(); }
    std::shared_ptr<TrackAudio> audio() const;
    std::optional<double> secondsPerBeat() const;
    std::optional<double> effectiveBPM() const;
    std::optional<int> shiftedKey() const;
    bool isLooping() const;
    double remainingTime() const;
    // Whether a caller may load a track now: never while locked, and not while playing when the
    // DJ settings keep a playing deck.
    bool acceptsNewTrack() const;

    // --- transport
    void play();
    void pause();
    void seek(double seconds);
    void togglePlay();
    double playInPhase(DJDeck& other, std::optional<double> at, int count = 1, bool phrase = false,
                       double minimumLead = 0.12);
    void refreshFromCore(std::optional<double> time = std::nullopt);
    double heardPosition(double time) const;
    // One display frame: meter, effect tail, retired buffers, jog and nudge ramps, sync, ramps.
    void tick(double interval);

    // --- loading
    void load(const PlayerTrack& track, AudioReady audioReady = {}, WhenReady whenReady = {});
    void refreshLoadedTrack(const PlayerTrack& track);
    // Works off the outdated analysis files remembered while preparation was not allowed.
    void drainPendingURLs();

    // --- CUE, hot cues, memory cues
    void cuePress();
    void cueRelease();
    void cue();
    void cancelCue();
    bool latchCue();
    void hotCue(int index, bool remove = false);
    void nameHotCue(int index, const std::optional<QString>& name);
    void colorHotCue(int index, const std::optional<CueColor>& color);
    bool addMemoryCue();
    bool deleteMemoryCue();
    void removeMemoryCue(const QUuid& id);
    void removeAllMemoryCues();
    void colorMemoryCue(const QUuid& id, const std::optional<CueColor>& color);
    bool callMemoryCue(int direction);
    void callMemoryCueID(const QUuid& id);

    // --- jog, scratch, bend and nudge
    void beginScratch();
    void scratch(double target);
    void endScratch();
    void jog(double ticks);
    void bend(double amount);
    void nudge(double target);
    void endNudge();
    void scrub(double position);

    // --- loops
    void beatJump(double beats);
    void toggleLoop(double beats);
    void scaleLoop(double factor);
    void setLoopIn();
    void setLoopOut();
    void reloop();
    void saveLoop();
    void startRoll(double beats);
    void endRoll();
    void recallLoop(const DJMemory::SavedLoop& loop);
    void forgetLoop(const QUuid& id);
    void nameLoop(const QUuid& id, const std::optional<QString>& name);
    void toggleSavedLoop(const DJMemory::SavedLoop& loop);

    // --- beat grid
    void setBPM(double bpm);
    void scaleBPM(double factor);
    void setGridHere();
    void nudgeGrid(double seconds);
    void shiftDownbeat(int beats);
    void restoreGrid();
    void tapTempo();
    void reanalyzeGrid();

    // --- sync and key
    void clearSync();
    void clearSyncIfActive();
    bool syncOnce(DJDeck& other);
    void engageSync(bool on, DJDeck& other, std::optional<DeckSettings::SyncMode> mode = std::nullopt);
    void lockSync(bool on, DJDeck& other);
    bool matchTempo(DJDeck& other);
    void startPhaseLock(DJDeck& target, double seconds, bool needsCorrection);
    void stopPhaseLock();
    void recoverFromStall(double gap);
    void showSyncNote(const QString& text);
    void matchKey(DJDeck& other);

    // --- effects
    void backspin();
    void brake(double seconds);
    void echoOut(double beats);
    void startCensor();
    void endCensor();
    void allEffectsOff();
    void beatFX(BeatEffects::Kind kind, bool on, double beats);
    void toggleBeatFX();
    void nextBeatFX();
    void selectFXPreset(DJFXPreset preset);
    void pushFXConfiguration();
    // A ramp of a strip value to `target` over `seconds` on the deck's ticks (the Auto-DJ's fades).
    void addAutomation(DeckControls::Key key, double target, double seconds);

    // --- stems and channel knobs
    void setMixerMode(MixerMode mode);
    void setLowerStem(StemAudio::Part part);
    void setStemGain(StemAudio::Part part, double gain);
    void toggleStem(StemAudio::Part part, bool solo);
    void setStemMix(const DeckState::StemGains& gains);
    void prepareStems(StemAudio::Quality quality);

    // --- mix marks
    bool setMixMark(bool outro, std::optional<double> at = std::nullopt);
    void clearMixMark(bool outro);
    void nudgeMixMark(bool outro, int bars);
    bool adoptMixMarks();
    double mixInPoint() const;
    std::optional<double> outroLength() const;
    double transitionStart(double length) const;

    // --- the track's DJ memory
    // The record of the loaded track as the deck holds it now.
    DJMemory memoryRecord() const;
    // Hands the whole record to the sink of the account it was loaded from.
    void saveMemory();

    // --- trim and meters
    double trimGain() const;
    static double trimGain(double trim);
    static QString trimLabel(double trim);
    // Meter levels of a block of float audio, one pointer per channel: left and right (a mono
    // block shows on both), each from every second frame's mean square, 0…1.
    static std::pair<float, float> bufferMeterLevels(std::span<const float* const> channels, int frames);
    static float channelMeterLevel(const float* data, int frames);

    // --- back-to-back
    B2BDeckState b2bState(double now) const;
    std::map<QString, double> b2bParameters() const;
    void applyB2BParameter(B2BParameter parameter, double value);
    void applyB2BState(const B2BDeckState& state, std::optional<double> hostTime, std::optional<double> arrival,
                       double delay);
    void applyB2BWaveformData(const B2BAsset& asset);
    void adoptB2BWaveform(const Waveform& waveform, const QUuid& id, const QUuid& generation);

    // Sync bookkeeping the engine reads and resets.
    int stallRecoveries = 0;
    double worstDrift = 0;

signals:
    // Any published value was written.
    void changed();
    // A write started or stopped the deck.
    void isPlayingChanged();

private:
    void setSwitch(bool value, void (DeckState::*store)(bool), B2BParameter parameter,
                   const std::function<void()>& followUp);
    void setValue(double value, void (DeckState::*store)(double), B2BParameter parameter,
                  const std::function<void()>& followUp);
    void installStripHooks();

    BackgroundWork& m_work;
    Clock& m_clock;
    const DeckSettings& m_settings;
    DeckServices m_services;
    DeckState m_state;
    bool m_announcedPlaying = false;
    DeckControls* m_controls;
    DeckMotion* m_motion;
    DeckClock* m_seconds;
    std::unique_ptr<DeckCore> m_core;

    std::unique_ptr<DeckTransport> m_transport;
    std::unique_ptr<DeckHand> m_hand;
    std::unique_ptr<DeckCues> m_cues;
    std::unique_ptr<DeckLoops> m_loops;
    std::unique_ptr<DeckGrid> m_grid;
    std::unique_ptr<DeckSync> m_sync;
    std::unique_ptr<DeckEffects> m_effects;
    std::unique_ptr<DeckStemControl> m_stems;
    std::unique_ptr<DeckLoader> m_loader;
    std::unique_ptr<DeckMarks> m_marks;
    std::unique_ptr<DeckMirror> m_mirror;
};

}  // namespace marovelle
