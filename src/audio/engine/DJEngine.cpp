#include "audio/engine/DJEngine.h"

#include "audio/core/HostTime.h"
#include "audio/deck/DJDeck.h"
#include "audio/engine/AutoDJ.h"
#include "audio/engine/DJPowerMonitor.h"
#include "platform/power/PowerSources.h"
#include "audio/engine/Feedback.h"
#include "audio/sets/RecordingFailure.h"
#include "audio/sets/RecordingLibrary.h"
#include "audio/sets/SetFiles.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/output/AudioDeviceWatcher.h"
#include "platform/audio/AudioHardware.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

namespace {

QPointer<DJEngine>& currentEngine() {
    static QPointer<DJEngine> engine;
    return engine;
}

double steadySeconds() { return secondsForHostTime(hostTimeNow()); }

std::optional<AudioOutputDevice> find(const std::vector<AudioOutputDevice>& devices, const QString& uid) {
    for (const AudioOutputDevice& device : devices)
        if (device.uid == uid)
            return device;
    return std::nullopt;
}

// Four render channels: master on 0–1, phones on 2–3, laid onto `deviceChannels`.
std::optional<OutputChannelPlan> phonesPlan(int deviceChannels, int masterFirst, int phonesFirst) {
    if (phonesFirst < 0 || phonesFirst + 1 >= deviceChannels || masterFirst + 1 >= deviceChannels)
        return std::nullopt;
    if (phonesFirst <= masterFirst + 1 && masterFirst <= phonesFirst + 1)
        return std::nullopt;  // the pairs overlap
    OutputChannelPlan plan;
    plan.renderChannels = 4;
    plan.phonesRender = 2;
    plan.masterFirst = masterFirst;
    plan.phonesFirst = phonesFirst;
    std::vector<std::int32_t> map(static_cast<std::size_t>(deviceChannels), -1);
    map[static_cast<std::size_t>(masterFirst)] = 0;
    map[static_cast<std::size_t>(masterFirst + 1)] = 1;
    map[static_cast<std::size_t>(phonesFirst)] = 2;
    map[static_cast<std::size_t>(phonesFirst + 1)] = 3;
    plan.channelMap = std::move(map);
    return plan;
}

} // namespace

DJEngine::DJEngine(BackgroundWork& work, Clock& clock, const Options& options, QObject* parent)
    : QObject(parent),
      options_(options),
      hardware_(options.hardware),
      ownSettings_(options.settings ? nullptr : std::make_unique<DJSettings>()),
      settings_(options.settings ? options.settings : ownSettings_.get()),
      sampleRate_(options.sampleRate > 0 && std::isfinite(options.sampleRate) ? options.sampleRate : 48000),
      deckA_(new DJDeck(Side::a, work, clock, settings_->deckSettings(), options.deckServices, this)),
      deckB_(new DJDeck(Side::b, work, clock, settings_->deckSettings(), options.deckServices, this)),
      mix_(new MixControls(this)),
      status_(new EngineStatus(this)),
      meters_(new EngineMeters(this)),
      sampler_(new DJSampler(clock, this)),
      session_(new DJSession(this)),
      b2bMaster_(std::make_unique<B2BMasterCaptureUnit>()),
      toneRelease_(clock,
                   [this] {
                       if (!isRunning_ && stream_) {
                           stream_->stop();
                           stream_.reset();
                       }
                       streamForTone_ = false;
                   }),
      ticker_(clock, [this] { tick(); }),
      clock_(clock) {
    if (!hardware_)
        options_.offline = true;  // no devices to play on
    if (!options_.offline) {
        // The decks render at the rate of the device the engine starts on.
        std::optional<std::uint32_t> device = AudioOutputDevice::defaultOutputID(hardware());
        if (const auto rate = device ? hardware().nominalSampleRate(*device) : std::nullopt; rate && *rate >= 8000)
            sampleRate_ = *rate;
    }
    const B2BMasterCaptureUnit::Format format{sampleRate_, 2, false, true};
    b2bMaster_->allocateRenderResources(format, format);
    deckA_->attach(sampleRate_, options_.timing);
    deckB_->attach(sampleRate_, options_.timing);
    for (DJDeck* deck : {deckA_, deckB_}) {
        DJDeck* other = deck == deckA_ ? deckB_ : deckA_;
        deck->engineRunning = [this] { return isRunning_; };
        deck->onGainChange = [deck] {
            deck->core()->parameters.gain.store(deck->controls()->volume() * deck->gainTrim * deck->trimGain());
        };
        deck->onGainChange();
        deck->prefersBarAlignment = [this, deck] { return !isAudible(*deck); };
        // A file decoded on the other deck is shared, not decoded twice.
        deck->audioLookup = [other = QPointer<DJDeck>(other)](const QString& url) -> std::shared_ptr<TrackAudio> {
            const auto audio = other ? other->audio() : nullptr;
            return audio && audio->url() == url ? audio : nullptr;
        };
        deck->onLoad = [this, deck, other] {
            if (!settings_->deckSettings().autoCueOnLoad || activeRouting_ == HeadphoneRouting::off || deck->isPlaying())
                return;
            deck->setHeadphoneCue(true);
            if (other->isPlaying())
                other->setHeadphoneCue(false);
        };
        if (options_.offline)
            deck->extrapolates = false;
    }
    limiter_ = std::make_unique<PeakLimiter>(sampleRate_);
    recorder_ = std::make_unique<SetRecorder>();
    recordingFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::MusicLocation)).filePath(QStringLiteral("Mixe"));
    sampler_->engineRunning = [engine = QPointer<DJEngine>(this)] { return engine && engine->isRunning_; };
    sampler_->localPlaybackAllowed = options_.deckServices.playbackAllowed;
    sampler_->attach();
    cueMixer_ = std::make_unique<CueMixer>(std::vector<CueBus*>{&deckA_->core()->cueBus, &deckB_->core()->cueBus});
    channelPlan_ = OutputChannelPlan::masterOnly(2, 0, 0, true);

    mix_->crossfaderDidChange = [this] { applyCrossfader(); };
    connect(mix_, &MixControls::cueMixChanged, this, &DJEngine::applyCueControls);
    connect(mix_, &MixControls::headphoneVolumeChanged, this, &DJEngine::applyCueControls);
    for (DJDeck* deck : {deckA_, deckB_})
        connect(deck, &DJDeck::changed, this, [this] {
            if (status_->reservePending() && !deckA_->isPlaying() && !deckB_->isPlaying())
                applyReserve();
        });

    if (!options_.offline && options_.watcher) {
        AudioDeviceWatcher& watcher = *options_.watcher;
        watcher.start();
        // The watcher's current list is what the first build sees; only later changes count.
        connect(&watcher, &AudioDeviceWatcher::outputsChanged, this, [this] {
            const auto devices = AudioOutputDevice::all(hardware());
            if (isRunning_) {
                const bool masterGone =
                    masterDevice_ && std::none_of(devices.begin(), devices.end(), [this](const auto& d) {
                        return d.id == *masterDevice_;
                    });
                const bool chosenBack = !settings_->outputDeviceUID().isEmpty() &&
                                        status_->master().state == MasterStatus::State::fallback &&
                                        find(devices, settings_->outputDeviceUID()).has_value();
                if (masterGone || chosenBack) {
                    restart(false);
                    return;
                }
            }
            // A headphone device of its own that comes or goes: joined at once while nothing plays,
            // otherwise its state says what the next start will find.
            if (settings_->headphoneRouting() != HeadphoneRouting::device || cueLink_)
                return;
            const QString uid = settings_->headphoneDeviceUID();
            const std::optional<AudioOutputDevice> headphones = uid.isEmpty() ? std::nullopt : find(devices, uid);
            if (headphones && isRunning_ && !deckA_->isPlaying() && !deckB_->isPlaying()) {
                restart(false);
                return;
            }
            PhonesStatus phones = status_->phones();
            if (headphones)
                phones.transport = headphones->transport;
            phones.state = !headphones ? (uid.isEmpty() ? PhonesStatus::State::unset : PhonesStatus::State::missing)
                                       : (isRunning_ ? PhonesStatus::State::pending : PhonesStatus::State::ready);
            status_->setPhones(phones);
        });
    }

    // Only the settings' own requests count: a batch of output changes restarts once at its end.
    connect(settings_, &DJSettings::outputRebuildRequested, this, [this] {
        if (options_.offline)
            rebuildGraph(isRunning_);  // no devices to restart, but the routing still shapes the render
        else
            restart(false);
    });
    connect(settings_, &DJSettings::audioReserveChangeRequested, this, &DJEngine::applyReserve);
    settings_->onMixerChange = [engine = QPointer<DJEngine>(this)] {
        if (engine)
            engine->applyCrossfader();
    };

    applyCrossfader();
    applyCueControls();
    rebuildGraph(false);
}

DJEngine::~DJEngine() {
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
    if (cueLink_)
        CueLink::destroy(cueLink_->id, hardware());
    graph_.reset();
}

DJEngine* DJEngine::current() { return currentEngine().data(); }

void DJEngine::setCurrent(DJEngine* engine) { currentEngine() = engine; }

std::optional<double> DJEngine::limiterLatency() const {
    if (!limiterActive_)
        return std::nullopt;
    return PeakLimiter::clampedLatency(limiter_->latency());
}

CuePreviewPath::Engine DJEngine::previewEngine() const {
    CuePreviewPath::Engine engine;
    engine.running = isRunning_;
    engine.offline = isOffline();
    engine.routing = activeRouting_;
    engine.voice = cueMixer_ ? cueMixer_->preview : nullptr;
    engine.headphonePairStart = status_->phones().pair;
    if (!status_->master().deviceName.isEmpty() && status_->master().deviceID)
        engine.masterDeviceName = status_->master().deviceName;
    if (masterDevice_)
        engine.masterTransport = AudioTransport::fromCoreAudio(hardware().transportType(*masterDevice_).value_or(0));
    return engine;
}

// MARK: graph

std::optional<int> DJEngine::headphonePairStart(const AudioOutputDevice& headphones) const {
    const int current = settings_->headphoneDeviceChannel();
    if (options_.headphonePair)
        return options_.headphonePair(headphones, current);
    return current >= 0 && current + 1 < headphones.channels ? current : 0;
}

void DJEngine::resolveDevices(bool willStart, OutputChannelPlan& plan, MasterStatus& master, PhonesStatus& phones,
                              int& renderChannels, int& cueChannels, std::optional<double>&) {
    const std::vector<AudioOutputDevice> devices = AudioOutputDevice::all(hardware());
    std::optional<AudioOutputDevice> masterDevice;
    if (!settings_->outputDeviceUID().isEmpty()) {
        masterDevice = find(devices, settings_->outputDeviceUID());
        master.state = masterDevice ? MasterStatus::State::chosen : MasterStatus::State::fallback;
    }
    if (!masterDevice) {
        if (const auto id = AudioOutputDevice::defaultOutputID(hardware()))
            for (const AudioOutputDevice& device : devices)
                if (device.id == *id)
                    masterDevice = device;
        if (settings_->outputDeviceUID().isEmpty())
            master.state = MasterStatus::State::system;
    }
    masterDevice_ = masterDevice ? std::optional(masterDevice->id) : std::nullopt;
    outputDevice_ = masterDevice_;
    master.deviceID = masterDevice_;
    master.deviceName = masterDevice ? masterDevice->name : AudioOutputDevice::systemOutputName();
    const int deviceChannels = masterDevice ? std::max(masterDevice->channels, 2) : 2;
    plan = OutputChannelPlan::masterOnly(deviceChannels, settings_->masterChannel(), deviceChannels, true);
    master.pair = plan.masterFirst;
    master.pairFellBack = plan.masterFellBack;

    const HeadphoneRouting routing = settings_->headphoneRouting();
    phones.routing = routing;
    const auto dropLink = [this] {
        if (cueLink_) {
            CueLink::destroy(cueLink_->id, hardware());
            cueLink_.reset();
        }
    };
    const auto active = willStart || isRunning_ ? PhonesStatus::State::active : PhonesStatus::State::ready;

    switch (routing) {
    case HeadphoneRouting::off:
        dropLink();
        phones.state = PhonesStatus::State::off;
        break;
    case HeadphoneRouting::split:
        dropLink();
        phones.state = active;
        phones.transport = masterDevice ? masterDevice->transport : AudioTransport();
        break;
    case HeadphoneRouting::channels: {
        dropLink();
        phones.transport = masterDevice ? masterDevice->transport : AudioTransport();
        if (const auto four = phonesPlan(deviceChannels, plan.masterFirst, settings_->headphoneChannel())) {
            plan = *four;
            phones.pair = settings_->headphoneChannel();
            phones.state = active;
        } else {
            phones.state = PhonesStatus::State::missing;
        }
        break;
    }
    case HeadphoneRouting::device: {
        const std::optional<AudioOutputDevice> headphones =
            settings_->headphoneDeviceUID().isEmpty() ? std::nullopt : find(devices, settings_->headphoneDeviceUID());
        if (settings_->headphoneDeviceUID().isEmpty()) {
            dropLink();
            phones.state = PhonesStatus::State::unset;
            break;
        }
        if (!headphones || !masterDevice || headphones->id == masterDevice->id) {
            dropLink();
            phones.state = headphones ? PhonesStatus::State::failed : PhonesStatus::State::missing;
            break;
        }
        phones.transport = headphones->transport;
        const std::optional<int> pair = headphonePairStart(*headphones);
        if (!pair) {
            // The controller's sound card has too few channels for its layout.
            dropLink();
            phones.state = PhonesStatus::State::failed;
            break;
        }
        const int pairStart = *pair;
        phones.pair = pairStart;
        if (!willStart) {
            // A link is only worth its clock while the engine plays through it.
            dropLink();
            phones.state = PhonesStatus::State::pending;
            break;
        }
        if (cueLink_ && !CueLink::reusable(*cueLink_, masterDevice->uid, headphones->uid, pairStart, hardware()))
            dropLink();
        if (!cueLink_)
            cueLink_ = CueLink::create(*masterDevice, *headphones, hardware());
        if (!cueLink_) {
            phones.state = PhonesStatus::State::failed;
            break;
        }
        outputDevice_ = cueLink_->id;
        if (const auto four = phonesPlan(cueLink_->channels, plan.masterFirst, cueLink_->headphoneChannel + pairStart)) {
            plan = *four;
            phones.state = active;
        } else {
            phones.state = PhonesStatus::State::failed;
        }
        break;
    }
    }
    renderChannels = plan.renderChannels;
    cueChannels = plan.renderChannels == 4 ? 4 : 2;
}

void DJEngine::rebuildGraph(bool willStart) {
    // The graph is only ever swapped while no render pulls it.
    const bool streaming = stream_ != nullptr;
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }

    OutputChannelPlan plan = OutputChannelPlan::masterOnly(2, 0, 0, true);
    MasterStatus master;
    PhonesStatus phones;
    int renderChannels = 2;
    int cueChannels = 2;
    std::optional<double> outputRate;
    HeadphoneRouting routing = settings_->headphoneRouting();
    if (options_.offline) {
        masterDevice_.reset();
        outputDevice_.reset();
        master.deviceName = AudioOutputDevice::systemOutputName();
        phones.routing = routing;
        phones.state = routing == HeadphoneRouting::off ? PhonesStatus::State::off : PhonesStatus::State::ready;
        if (routing == HeadphoneRouting::channels || routing == HeadphoneRouting::device) {
            // Without a device the phones get the render pair after the master.
            plan.renderChannels = 4;
            plan.phonesRender = 2;
            phones.pair = 2;
            renderChannels = cueChannels = 4;
        }
    } else {
        resolveDevices(willStart, plan, master, phones, renderChannels, cueChannels, outputRate);
        if (phones.state == PhonesStatus::State::missing || phones.state == PhonesStatus::State::failed ||
            phones.state == PhonesStatus::State::unset || phones.state == PhonesStatus::State::pending) {
            // No headphone output this time: render as if it were off, keeping the status.
            if (routing != HeadphoneRouting::split)
                routing = HeadphoneRouting::off;
        }
    }
    // Split carries a mono master on its left already; the fold is for the other layouts.
    limiterActive_ = settings_->masterLimiter();
    masterMono_ = settings_->monoMaster() && routing != HeadphoneRouting::split;
    master.sampleRate = sampleRate_;
    master.limiter = limiterActive_;
    master.mono = masterMono_;
    if (plan.channelMap)
        outputChannels_ = static_cast<int>(plan.channelMap->size());
    else
        outputChannels_ = 2;

    activeRouting_ = routing;
    const bool split = routing == HeadphoneRouting::split;
    const bool off = routing == HeadphoneRouting::off;

    RenderGraphPlan graph;
    graph.sampleRate = sampleRate_;
    for (DJDeck* deck : {deckA_, deckB_}) {
        DeckCore* core = deck->core();
        core->parameters.headphoneRouting.store(off ? 0.0 : 1.0);
        core->parameters.monoOutput.store(split ? 1.0 : 0.0);
        graph.decks.push_back({core, split ? -1.0f : 0.0f});
    }
    sampler_->voices().pan.store(split ? -1.0 : 0.0);
    graph.sampler = &sampler_->voices();
    graph.monoMaster = masterMono_;
    if (limiterActive_) {
        limiter_->reset();
        graph.limiter = limiter_.get();
    }
    graph.levels = &masterLevels_;
    graph.recorder = &recorder_->ring();
    graph.masterCapture = b2bMaster_.get();
    if (!off) {
        const bool own = hasOwnOutput(routing) && renderChannels == 4;
        graph.cueNode = cueMixer_->makeNode(sampleRate_, own ? plan.phonesRender.value_or(2) : 0, split, sampleRate_);
        graph.cueChannels = own ? cueChannels : 2;
        graph.cuePan = split ? 1.0f : 0.0f;
    }
    cueMixer_->primeBuses(limiterLatency(), sampleRate_);
    applyCaptureDelay();
    if (!options_.offline) {
        graph.tone = &tone_;
        graph.toneParameters = RoutingTone::Parameters::forRouting(sampleRate_, split, off, off ? 0 : plan.phonesRender.value_or(0));
        graph.toneChannels = renderChannels;
    }
    graph.renderChannels = renderChannels;
    if (plan.channelMap)
        graph.channelMap = *plan.channelMap;
    else if (channelPlan_.channelMap)
        graph.channelMap = OutputChannelPlan::identityChannelMap(renderChannels, outputChannels_);
    // The graph lays the map onto the output itself, so what was set is what is read back.
    master.mapFailed = false;
    channelPlan_ = plan;
    graph_ = std::make_unique<RenderGraph>(std::move(graph));

    status_->setMaster(master);
    status_->setPhones(phones);
    if (!options_.offline && outputDevice_)
        applyReserveTo(*outputDevice_);
    applyCrossfader();
    applyCueControls();
    if (streaming && (isRunning_ || streamForTone_))
        openStream();
    emit graphRebuilt();
}

bool DJEngine::openStream() {
    const std::optional<std::uint32_t> device = outputDevice_ ? outputDevice_ : AudioOutputDevice::defaultOutputID(hardware());
    if (!device)
        return false;
    AudioStreamFormat format;
    format.sampleRate = sampleRate_;
    format.channels = outputChannels_;
    auto opened = hardware().openOutputStream(*device, format, [this](float* out, int channels, std::uint32_t frames) {
        renderDevice(out, channels, frames);
    });
    if (!opened)
        return false;
    stream_ = std::move(*opened);
    status_->setRenderPriority(RenderPriority::unknown);
    if (!stream_->start()) {
        stream_.reset();
        return false;
    }
    if (!outputDevice_)
        outputDevice_ = device;
    return true;
}

void DJEngine::renderDevice(float* out, int channels, std::uint32_t frames) {
    if (graph_) {
        graph_->render(out, channels, static_cast<int>(frames), hostTimeNow());
        return;
    }
    std::fill(out, out + static_cast<std::size_t>(channels) * frames, 0.0f);
}

// MARK: running

void DJEngine::setRunning(bool running) {
    if (running == isRunning_)
        return;
    isRunning_ = running;
    lastTick_.reset();
    if (running)
        for (DJDeck* deck : {deckA_, deckB_}) {
            deck->stallRecoveries = 0;
            deck->worstDrift = 0;
        }
    if (running && !options_.offline)
        ticker_.startEvery(tickMs);
    else
        ticker_.stop();
    emit isRunningChanged();
}

bool DJEngine::start() {
    if (isRunning_)
        return true;
    toneRelease_.stop();
    streamForTone_ = false;
    rebuildGraph(true);
    if (!options_.offline && !stream_ && !openStream())
        return false;
    setRunning(true);
    return true;
}

void DJEngine::stop() {
    if (status_->isRecording())
        stopRecording();
    if (autoDJ_)
        autoDJ_->stop();
    halt();
}

void DJEngine::halt() {
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
    setRunning(false);
}

void DJEngine::restart(bool forceStart) {
    if (options_.offline)
        return;
    const bool wasRunning = isRunning_;
    // A restart keeps a recording and the Auto-DJ going across the new stream.
    halt();
    if (wasRunning || forceStart)
        start();
    else
        rebuildGraph(false);
}

void DJEngine::applyReserveTo(std::uint32_t device) {
    std::optional<std::uint32_t> frames = settings_->audioReserve().frames();
    if (settings_->audioReserve() == AudioReserve::Choice::automatic)
        frames = options_.automaticReserve;
    if (frames)
        AudioReserve::apply(*frames, device, hardware());
}

void DJEngine::applyReserve() {
    if (!isRunning_) {
        status_->setReservePending(false);
        return;
    }
    if (deckA_->isPlaying() || deckB_->isPlaying()) {
        status_->setReservePending(true);
        return;
    }
    status_->setReservePending(false);
    restart(false);
}

void DJEngine::startTestTone(RoutingTone::Target target) {
    if (options_.offline)
        return;
    toneRelease_.stop();
    if (!isRunning_) {
        if (!stream_) {
            rebuildGraph(true);
            streamForTone_ = true;
            if (!openStream())
                return;
        }
        toneRelease_.start(testToneMs);
    }
    double rate = stream_ ? stream_->sampleRate() : sampleRate_;
    if (!(rate >= 8000))
        rate = sampleRate_;
    tone_.start(target, rate);
}

// MARK: back-to-back

std::array<B2BAudioCapture*, 3> DJEngine::b2bCaptures() const {
    return {&deckA_->core()->b2bCapture, &deckB_->core()->b2bCapture, &b2bMaster_->capture};
}

void DJEngine::applyCaptureDelay() {
    // The deck captures are taken before the limiter: they wait for its look-ahead.
    const double delay = limiterLatency().value_or(0);
    deckA_->core()->b2bCapture.delay.store(delay);
    deckB_->core()->b2bCapture.delay.store(delay);
}

void DJEngine::setB2BCapture(bool on) {
    applyCaptureDelay();
    for (B2BAudioCapture* capture : b2bCaptures())
        capture->enabled.store(on, std::memory_order_release);
}

// MARK: mixing

double DJEngine::crossfaderGain(double crossfader, bool forB, double sharpness) {
    if (!std::isfinite(crossfader))
        crossfader = 0;
    const double x = std::clamp(crossfader, -1.0, 1.0);
    const double toward = forB ? 1 + x : 1 - x;  // 0 … 2, 1 at the centre
    if (toward >= 1)
        return 1;
    const double s = std::isfinite(sharpness) ? std::clamp(sharpness, 0.0, 1.0) : 0.0;
    const double g = std::min(toward * (1 + 31 * s), 1.0);
    return std::sin(g * std::numbers::pi / 2);
}

void DJEngine::applyCrossfader() {
    const double x = mix_->crossfader();
    deckA_->core()->parameters.masterGain.store(crossfaderGain(x, false, settings_->crossfaderSharpness()));
    deckB_->core()->parameters.masterGain.store(crossfaderGain(x, true, settings_->crossfaderSharpness()));
}

void DJEngine::applyCueControls() {
    if (!cueMixer_)
        return;
    cueMixer_->mix.store(mix_->cueMix());
    cueMixer_->volume.store(mix_->headphoneVolume());
}

std::vector<float> DJEngine::renderOffline(int frames, std::uint64_t hostTime) {
    if (!options_.offline || !graph_)
        return {};
    return graph_->renderOffline(frames, hostTime);
}

bool DJEngine::isAudible(const DJDeck& deck) const {
    return deck.isPlaying() &&
           deck.controls()->volume() * crossfaderGain(mix_->crossfader(), deck.side == Side::b,
                                                      settings_->crossfaderSharpness()) >= 0.2;
}

void DJEngine::tick() {
    const double now = double(clock_.now()) / 1000;
    const double interval = lastTick_ ? now - *lastTick_ : double(tickMs) / 1000;
    if (lastTick_ && interval > stallGap) {
        deckA_->recoverFromStall(interval);
        deckB_->recoverFromStall(interval);
    }
    lastTick_ = now;
    const double frame = DJDeck::hostNow();
    deckA_->refreshFromCore(frame);
    deckB_->refreshFromCore(frame);
    deckA_->tick(interval);
    deckB_->tick(interval);
    raiseRenderPriority();
    meters_->step(masterLevels_.take());
    sampler_->step();
    stepRecording();
    autoDJ()->tick();
    if (autoFade_) {
        const Fade fade = *autoFade_;
        const double x = fade.length > 0 ? (steadySeconds() - fade.start) / fade.length : 1.0;
        if (x >= 1)
            autoFade_.reset();
        mix_->setCrossfader(fade.from + (fade.to - fade.from) * std::clamp(x, 0.0, 1.0));
    }
    emit ticked();
}

// MARK: recording

void DJEngine::startRecording() {
    // A streaming preview or a guest seat holds the audio: nothing to say about it.
    if (options_.deckServices.playbackAllowed && !options_.deckServices.playbackAllowed())
        return;
    EngineStatus::Recording figures = status_->recording();
    figures.error.reset();
    status_->setRecordingFigures(figures);
    const auto fail = [&](const QString& text) {
        figures.error = text;
        status_->setRecordingFigures(figures);
        Feedback::play(Feedback::Kind::warn);
    };
    if (!isRunning_)
        return fail(description(RecordingFailure::engineStopped));
    if (!QDir().mkpath(recordingFolder))
        return fail(description(RecordingFailure::noAudio));
    const QDateTime now = QDateTime::currentDateTime();
    const QString url = RecordingLibrary::fileURL(recordingFolder, now);
    if (const auto started = recorder_->start(url, settings_->recordingBitrate(), sampleRate_, 2,
                                              settings_->recordingLossless());
        !started)
        return fail(started.error());
    recordingStarted_ = now;
    figures.current = url;
    figures.seconds = 0;
    figures.warning.reset();
    status_->setRecordingFigures(figures);
    status_->setRecording(true);
    Feedback::play(Feedback::Kind::confirm);
}

QString DJEngine::cuePerformer(const QString& name) {
    QString clean = name;
    clean.remove(u'"');
    clean.remove(u'\r');
    clean.remove(u'\n');
    return clean;
}

void DJEngine::stopRecording() {
    const SetRecorder::Progress p = recorder_->finish();
    EngineStatus::Recording figures = status_->recording();
    figures.current.reset();
    figures.seconds = p.seconds;
    figures.error = p.error;
    figures.warning = p.warning;
    status_->setRecording(false);
    if (!p.url) {
        status_->setRecordingFigures(figures);
        return;
    }
    if (p.seconds > 0 && !p.error) {
        // Audio lost while the disk lagged leaves a warning on a recording that is kept whole.
        figures.last = p.url;
        status_->setRecordingFigures(figures);
        if (p.seconds > 2.0 && options_.creditRecordedMix)
            options_.creditRecordedMix();
        if (!options_.offline && recordingStarted_) {
            if (options_.noteRecording)
                options_.noteRecording(QFileInfo(*p.url).fileName(), *recordingStarted_);
            if (options_.setLog)
                if (const auto log = options_.setLog())
                    writeSetFiles(*p.url, *log, *recordingStarted_,
                                  cuePerformer(options_.performer ? options_.performer() : QStringLiteral("DJ")));
        }
        Feedback::play(Feedback::Kind::confirm);
        return;
    }
    if (p.seconds <= 0) {
        QFile::remove(*p.url);
        if (!p.error)
            figures.error = description(RecordingFailure::noAudio);
    }
    status_->setRecordingFigures(figures);
}

void DJEngine::toggleRecording() {
    if (status_->isRecording())
        stopRecording();
    else
        startRecording();
}

void DJEngine::stepRecording() {
    if (!status_->isRecording())
        return;
    const SetRecorder::Reading reading = recorder_->read();
    if (reading.failure) {
        stopRecording();
        return;
    }
    EngineStatus::Recording figures = status_->recording();
    if (std::trunc(reading.seconds) != std::trunc(figures.seconds)) {
        figures.seconds = reading.seconds;
        status_->setRecordingFigures(figures);
    }
}

DJPowerMonitor* DJEngine::power() {
    if (!power_) {
        powerSources_ = std::make_unique<PowerSources>();
        power_ = new DJPowerMonitor(*powerSources_, clock_, this);
    }
    return power_;
}

AutoDJ* DJEngine::autoDJ() {
    if (!autoDJ_)
        autoDJ_ = new AutoDJ(*this, *settings_, this);
    return autoDJ_;
}

void DJEngine::raiseRenderPriority() {
    // Asked from the frame step: the device's thread exists only once it has rendered.
    if (stream_ && isRunning_ && status_->renderPriority() == RenderPriority::unknown)
        status_->setRenderPriority(stream_->raiseRenderPriority());
}

void DJEngine::transitionTo(Side side) {
    const DJDeck* leaving = deck(side == Side::a ? Side::b : Side::a);
    const double seconds = settings_->transitionBeats() * leaving->secondsPerBeat().value_or(0.5);
    fadeCrossfader(settings_->applyHamster(side == Side::a ? -1.0 : 1.0), seconds);
}

void DJEngine::toggleSync(Side side, bool lock) {
    DJDeck* own = deck(side);
    DJDeck& other = *deck(side == Side::a ? Side::b : Side::a);
    const auto state = own->state().syncState();
    if (lock)
        own->lockSync(state != DJDeck::SyncState::locked, other);
    else
        own->engageSync(state == DJDeck::SyncState::off, other);
}

void DJEngine::fadeCrossfader(double target, double seconds) {
    if (!std::isfinite(target))
        return;
    autoFade_ = std::make_unique<Fade>(Fade{mix_->crossfader(), std::clamp(target, -1.0, 1.0), steadySeconds(),
                                            std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0});
}

void DJEngine::cancelTransition() { autoFade_.reset(); }

double DJEngine::transitionBeats(double defaultBeats, std::optional<double> introBeats,
                                 std::optional<double> outroBeats) {
    std::optional<double> smallest;
    for (const std::optional<double>& beats : {introBeats, outroBeats})
        if (beats && std::isfinite(*beats) && *beats > 0)
            smallest = smallest ? std::min(*smallest, *beats) : *beats;
    if (!smallest)
        return defaultBeats;
    const double whole = std::floor(*smallest / 4) * 4;
    return std::max(std::min(whole, 128.0), 4.0);
}

} // namespace marovelle
