#pragma once

#include "audio/core/DeckCommand.h"
#include "audio/core/DeckCore.h"
#include "audio/core/DeckFXConfiguration.h"
#include "audio/core/RenderTiming.h"
#include "audio/core/Side.h"
#include "audio/core/TrackAudio.h"
#include "audio/deck/DeckControls.h"
#include "audio/deck/DeckMotion.h"
#include "audio/deck/PlayerTrack.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace marovelle {

class BackgroundWork;

// The main-thread half of one DJ deck: owns the deck's render core and the decoded audio it
// reads, and talks to the core only through its cells and queues.
class DJDeck : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasEnded READ hasEnded NOTIFY hasEndedChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double gridOffset READ gridOffset NOTIFY trackChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)

public:
    using Completion = std::function<void(bool)>;

    // How long backspin and echo-out take, and the echo-out feedback.
    static constexpr double kBackspinSeconds = 0.85;
    static constexpr double kEchoOutFeedback = 0.72;
    static constexpr double kPhaseLockAfterBoundary = 12;

    DJDeck(Side side, BackgroundWork& work, QObject* parent = nullptr);
    ~DJDeck() override;

    const Side side;
    DeckControls* controls() const { return controls_; }
    DeckMotion* motion() const { return motion_; }

    // Published state.
    const std::optional<PlayerTrack>& track() const { return track_; }
    bool isPlaying() const { return isPlaying_; }
    bool isLoading() const { return isLoading_; }
    bool hasEnded() const { return hasEnded_; }
    double duration() const { return duration_; }
    std::optional<double> bpm() const { return bpm_; }
    double gridOffset() const { return gridOffset_; }
    std::optional<double> introEnd() const { return introEnd_; }
    std::optional<double> outroStart() const { return outroStart_; }
    double bendAmount() const { return bendAmount_; }
    bool syncOn() const { return syncOn_; }
    void setSync(bool on);
    // The German message of the last failed load; empty after a good one.
    QString loadError() const { return loadError_; }
    const std::shared_ptr<TrackAudio>& audio() const { return audio_; }

    // Core.
    // Creates the render core for the engine's rate. Without an explicit choice the core adapts to
    // load exactly when it is given a timing object.
    void attach(double sampleRate, std::shared_ptr<RenderTiming> timing);
    DeckCore* core() const { return core_.get(); }
    // Numbers and pushes a command; nothing when the queue is full.
    std::optional<std::uint64_t> send(DeckCommand command);
    std::uint64_t serial() const;
    std::uint64_t positionSerial() const { return positionSerial_; }
    // Audio and stems kept until the render has applied the command that replaced them.
    std::size_t retiredCount() const;

    // Loading and transport.
    void load(const PlayerTrack& track, Completion completion = {});
    void play();
    void pause();
    void seek(double seconds);

    // Effects.
    void pushFXConfiguration();
    void allEffectsOff();
    void resetAmbience();
    const DeckFXConfiguration& fx() const { return fx_; }
    bool effectRunning() const;
    // Echo-out over `beats` beats; only while playing with no deck effect running.
    void echoOut(double beats);
    // Spins the record back and stops; only while playing with no deck effect running.
    void backspin();

    // Reading back.
    void refreshFromCore();
    float takeLevel();
    bool effectTail() const;

    // Derived values.
    double remainingTime() const;
    std::optional<double> secondsPerBeat() const;
    std::optional<double> effectiveBPM() const;
    std::optional<int> shiftedKey() const;
    std::optional<double> outroLength() const;
    double transitionStart(double length) const;
    double mixInPoint() const;

    // Mixing help.
    void clearSyncIfActive();
    // A timed ramp from the control's current value, eased, over at least 0.01 s; runs on ticks.
    void addAutomation(DeckControls::Key key, double target, double seconds);
    static double automationEase(double x);
    double playInPhase(double minimumLead, DJDeck& other, double target, bool keepCurrentPosition = false,
                       int boundaryCount = 1, bool phrase = false);
    void startPhaseLock(DJDeck& other, double seconds, bool flag = false);
    void stopPhaseLock();
    bool phaseLocked() const { return phaseLockUntil_.has_value(); }

    // One display tick: read back from the core, run ramps, phase lock and timed effects.
    void tick();

    // Clock for ticks and the position estimate; replaceable by tests.
    std::function<double()> now;
    // Runs the deck's file work (opening, decoding) off the main thread; replaceable by tests.
    std::function<void(std::function<void()>)> runInBackground;

signals:
    void trackChanged();
    void isPlayingChanged();
    void isLoadingChanged();
    void hasEndedChanged();
    void durationChanged();
    void loadErrorChanged();

private:
    void setPlaying(bool playing);
    void setLoading(bool loading);
    void setEnded(bool ended);
    void setDuration(double duration);
    void applyRate();
    void applyEQ();
    void applyFilter();
    void applyVolume();
    void removeAudio();
    void finishLoad(bool ok, const QString& errorKey);
    void handOver(const std::shared_ptr<TrackAudio>& audio, bool noAudio);
    void decodeProgressed(const std::shared_ptr<TrackAudio>& audio);
    double livePosition() const;
    double rate() const;
    double beatPhase(double position) const;  // beats since the grid offset

    BackgroundWork& work_;
    DeckControls* controls_;
    DeckMotion* motion_;
    std::unique_ptr<DeckCore> core_;
    std::shared_ptr<TrackAudio> audio_;

    std::optional<PlayerTrack> track_;
    bool isPlaying_ = false;
    bool isLoading_ = false;
    bool hasEnded_ = false;
    double duration_ = 0;
    std::optional<double> bpm_;
    double gridOffset_ = 0;
    bool gridDetected_ = false;
    std::optional<double> introEnd_, outroStart_;
    std::optional<double> cuePoint_;
    std::optional<double> firstKick_;
    std::optional<int> key_;
    double bendAmount_ = 0;
    bool syncOn_ = false;
    QString loadError_;

    std::uint64_t positionSerial_ = 0;
    std::uint32_t lastEnded_ = 0;
    DeckSnapshot lastSnapshot_;
    double pendingPosition_ = 0;

    DeckFXConfiguration fx_;
    std::uint64_t fxGeneration_ = 0;
    std::optional<DeckFXConfiguration> lastPushed_;

    std::uint64_t loadGeneration_ = 0;
    Completion completion_;

    struct Automation {
        DeckControls::Key key;
        double from = 0, to = 0, start = 0, length = 0;
    };
    std::vector<Automation> automations_;
    QPointer<DJDeck> lockPartner_;
    std::optional<double> phaseLockUntil_;
    std::optional<double> backspinUntil_;
    std::optional<double> echoOutUntil_;
    double restoreVolume_ = 1;
};

} // namespace marovelle
