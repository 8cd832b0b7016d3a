#pragma once

#include "audio/core/B2BAudioCapture.h"
#include "audio/core/B2BMasterCaptureUnit.h"
#include "audio/core/CueMixer.h"
#include "audio/core/LevelBox.h"
#include "audio/core/PeakLimiter.h"
#include "audio/core/RenderGraph.h"
#include "audio/core/RenderTiming.h"
#include "audio/core/RoutingTone.h"
#include "audio/core/Side.h"
#include "audio/deck/DeckServices.h"
#include "audio/engine/DJSampler.h"
#include "audio/engine/EngineMeters.h"
#include "audio/engine/DJSession.h"
#include "audio/engine/EngineStatus.h"
#include "audio/engine/SetRecorder.h"
#include "audio/sets/SetLog.h"
#include "audio/engine/MixControls.h"
#include "platform/work/ClockTimer.h"
#include "audio/output/AudioOutputDevice.h"
#include "audio/output/AudioReserve.h"
#include "audio/output/CueLink.h"
#include "audio/output/CuePreviewPath.h"
#include "audio/output/HeadphoneRouting.h"
#include "audio/output/OutputChannelPlan.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace marovelle {

class AudioDeviceWatcher;
class AutoDJ;
class DJPowerMonitor;
class PowerSources;
class AudioHardware;
class AudioOutputStream;
class BackgroundWork;
class Clock;
class DJDeck;
class DJSettings;

// The DJ-mode engine: two decks, the mixer, the headphone path, the output devices and the
// back-to-back captures. Built once by the application on the main thread; lives there.
class DJEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    using Side = marovelle::Side;
    static QString label(Side side) { return side == Side::a ? QStringLiteral("A") : QStringLiteral("B"); }

    struct Options {
        bool offline = false;        // render only through renderOffline; no devices
        double sampleRate = 48000;   // the offline rate; a live engine takes its device's
        // The devices a live engine plays on; without them the engine runs offline.
        AudioHardware* hardware = nullptr;
        std::shared_ptr<RenderTiming> timing;
        // The program's device watcher; a live engine given one restarts when its output
        // goes away or the chosen one comes back.
        AudioDeviceWatcher* watcher = nullptr;
        std::optional<std::uint32_t> automaticReserve;  // remembered after dropouts
        // The settings the engine follows (the application's); none: settings of its own,
        // read from the stored values.
        DJSettings* settings = nullptr;
        // Where the headphone pair starts on a second device, given the setting's pair; nothing
        // when the device cannot serve the headphones. The application hands in the rule of the
        // controller profiles' sound-card layouts; without it the setting's pair is used when
        // it fits, else the first.
        std::function<std::optional<int>(const AudioOutputDevice& headphones, int current)> headphonePair;
        // What both decks reach of the services above the audio layer.
        DeckServices deckServices;
        // What a finished recording needs from above the audio layer: the running set's log
        // for the tracklist and CUE sidecars (none: no sidecars), the performer's name, the
        // note in the set log, and the statistics credit for a mix longer than two seconds.
        std::function<std::optional<SetLog>()> setLog;
        std::function<QString()> performer;
        std::function<void(const QString& fileName, const QDateTime& started)> noteRecording;
        std::function<void()> creditRecordedMix;
    };

    // The decks open their tracks as work of `work`; the display tick and the test tone's
    // end run on `clock`.
    DJEngine(BackgroundWork& work, Clock& clock, const Options& options, QObject* parent = nullptr);
    ~DJEngine() override;

    // The live engine, program-wide; none while there is none. Only the application sets
    // it, to the engine it owns; an offline engine never is current. Held weakly.
    static DJEngine* current();
    static void setCurrent(DJEngine* engine);

    DJDeck* deckA() const { return deckA_; }
    DJDeck* deckB() const { return deckB_; }
    DJDeck* deck(Side side) const { return side == Side::a ? deckA_ : deckB_; }
    MixControls* mix() const { return mix_; }
    EngineStatus* status() const { return status_; }
    EngineMeters* meters() const { return meters_; }
    DJSampler* sampler() const { return sampler_; }
    // Set recording of the limited master into `recordingFolder`.
    QString recordingFolder;
    void startRecording();
    void stopRecording();
    void toggleRecording();
    const std::optional<QDateTime>& recordingStarted() const { return recordingStarted_; }
    // The performer's name as the CUE sheet takes it: no quotes, no line breaks.
    static QString cuePerformer(const QString& name);
    // The internal battery for the top bar, watched from the first request on.
    DJPowerMonitor* power();
    // The party mode's automatic DJ, built on first use.
    AutoDJ* autoDJ();
    DJSession* session() const { return session_; }

    bool isRunning() const { return isRunning_; }
    bool isOffline() const { return options_.offline; }
    double sampleRate() const { return sampleRate_; }
    HeadphoneRouting activeRouting() const { return activeRouting_; }
    CueMixer* cueMixer() const { return cueMixer_.get(); }
    std::optional<std::uint32_t> masterDevice() const { return masterDevice_; }
    // The device the output plays on now (the cue link when one carries the headphones).
    std::optional<std::uint32_t> outputDevice() const { return outputDevice_; }
    const std::optional<CueLink::Device>& cueLink() const { return cueLink_; }
    const OutputChannelPlan& channelPlan() const { return channelPlan_; }
    const RenderGraph* graph() const { return graph_.get(); }
    // The device stream while one plays; for its counters.
    const AudioOutputStream* outputStream() const { return stream_.get(); }
    // The limiter's look-ahead while it is active, as the alignments after it take it.
    std::optional<double> limiterLatency() const;
    bool limiterActive() const { return limiterActive_; }
    bool masterMono() const { return masterMono_; }
    const PeakLimiter& limiter() const { return *limiter_; }
    // The master's peak since the last take, measured after the limiter.
    LevelBox& masterLevels() { return masterLevels_; }
    // The headphone path a library preview may use now.
    CuePreviewPath::Engine previewEngine() const;

    // The weak back-to-back session; set by the "b2b" window.
    QPointer<QObject> b2bSession;

    void rebuildGraph(bool willStart = false);
    bool start();
    void stop();
    void restart(bool forceStart = false);
    void applyReserve();
    // A stopped engine plays the tone on its own stream for this long.
    static constexpr int testToneMs = 1300;
    // The display tick while running.
    static constexpr int tickMs = 16;
    void startTestTone(RoutingTone::Target target);

    std::array<B2BAudioCapture*, 3> b2bCaptures() const;
    void setB2BCapture(bool on);
    B2BMasterCaptureUnit* b2bMaster() const { return b2bMaster_.get(); }

    // Offline rendering: interleaved frames of the graph's render channels.
    std::vector<float> renderOffline(int frames, std::uint64_t hostTime = 0);

    // Display tick: the decks read back from their cores and run their timed steps. A gap of
    // more than 0.25 s since the last tick is first reported to both decks as a stall.
    void tick();
    static constexpr double stallGap = 0.25;
    void cancelTransition();
    bool isAutoFading() const { return autoFade_ != nullptr; }
    // Crossfades to `target` over `seconds` on display ticks; a new fade or cancelTransition stops it.
    void fadeCrossfader(double target, double seconds);
    // Crossfades over to `side` in the settings' transition beats at the leaving deck's tempo.
    void transitionTo(Side side);
    // Sync on or off for `side` against the other deck; `lock`: the beat lock instead.
    void toggleSync(Side side, bool lock = false);
    static double transitionBeats(double defaultBeats, std::optional<double> introBeats,
                                  std::optional<double> outroBeats);
    // Deck gain toward the master for a crossfader position; `forB` picks the side.
    static double crossfaderGain(double crossfader, bool forB, double sharpness);
    // The deck plays and its fader times its crossfader gain reaches 0.2.
    bool isAudible(const DJDeck& deck) const;

signals:
    void isRunningChanged();
    void ticked();
    void graphRebuilt();

private:
    void applyCrossfader();
    void applyCueControls();
    void applyCaptureDelay();
    void raiseRenderPriority();
    void stepRecording();
    void halt();
    void applyReserveTo(std::uint32_t device);
    // Where the headphone pair starts on a second device; nothing when it can't serve its layout.
    std::optional<int> headphonePairStart(const AudioOutputDevice& headphones) const;
    void setRunning(bool running);
    void renderDevice(float* out, int channels, std::uint32_t frames);
    void resolveDevices(bool willStart, OutputChannelPlan& plan, MasterStatus& master, PhonesStatus& phones,
                        int& renderChannels, int& cueChannels, std::optional<double>& outputRate);
    bool openStream();

    Options options_;
    AudioHardware* hardware_;  // none for an offline engine without one
    AudioHardware& hardware() const { return *hardware_; }
    std::unique_ptr<DJSettings> ownSettings_;
    DJSettings* settings_;
    double sampleRate_;
    DJDeck* deckA_;
    DJDeck* deckB_;
    MixControls* mix_;
    EngineStatus* status_;
    EngineMeters* meters_;
    DJSampler* sampler_;
    AutoDJ* autoDJ_ = nullptr;
    std::unique_ptr<PowerSources> powerSources_;
    DJPowerMonitor* power_ = nullptr;
    std::unique_ptr<SetRecorder> recorder_;
    std::optional<QDateTime> recordingStarted_;
    DJSession* session_;
    std::unique_ptr<B2BMasterCaptureUnit> b2bMaster_;
    std::unique_ptr<CueMixer> cueMixer_;
    std::unique_ptr<PeakLimiter> limiter_;
    LevelBox masterLevels_;
    bool limiterActive_ = false;
    bool masterMono_ = false;
    RoutingTone tone_;
    std::unique_ptr<RenderGraph> graph_;
    std::unique_ptr<AudioOutputStream> stream_;
    bool isRunning_ = false;
    bool streamForTone_ = false;
    HeadphoneRouting activeRouting_ = HeadphoneRouting::off;
    std::optional<std::uint32_t> masterDevice_;
    std::optional<std::uint32_t> outputDevice_;
    std::optional<CueLink::Device> cueLink_;
    OutputChannelPlan channelPlan_;
    int outputChannels_ = 2;
    ClockTimer toneRelease_;
    ClockTimer ticker_;
    struct Fade {
        double from = 0, to = 0, start = 0, length = 0;
    };
    std::unique_ptr<Fade> autoFade_;
    Clock& clock_;
    std::optional<double> lastTick_;
};

} // namespace marovelle
