#include "platform/audio/PortAudioHardware.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <pa_jack.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "platform/audio/ClockBridge.h"

namespace marovelle {

namespace {

constexpr std::uint32_t kDefaultAlsaBuffer = 512;
constexpr double kAlsaMinBuffer = 64;
constexpr double kAlsaMaxBuffer = 4096;
// Largest callback a link renders in one piece; bigger host buffers are rendered in parts.
constexpr std::uint32_t kLinkChunk = 4096;

void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// PortAudio keeps one device list per process and counts its starts. Every instance takes
// part in the one start, so that a rescan (stop, start) really reads the hardware afresh
// after an earlier instance has gone without stopping it.
bool& libraryStarted() {
    static bool started = false;
    return started;
}

// While no JACK server runs, probing for one only says so, on every scan; the messages of
// a server that runs are passed on as libjack would print them.
std::atomic<bool> jackQuiet{false};
void jackMessage(const char* text) {
    if (!jackQuiet.load(std::memory_order_relaxed))
        std::fprintf(stderr, "%s\n", text);
}

// The socket of the JACK server this process would connect to; it exists while that runs.
QString jackServerSocket() {
    const QString server = qEnvironmentVariableIsEmpty("JACK_DEFAULT_SERVER") ? QStringLiteral("default")
                                                                              : qEnvironmentVariable("JACK_DEFAULT_SERVER");
    return QStringLiteral("/dev/shm/jack_%1_%2_0").arg(server).arg(::getuid());
}

struct Device {
    std::uint32_t id = 0;
    PaDeviceIndex index = paNoDevice;  // paNoDevice for a link
    QString uid;
    QString name;
    int outputChannels = 0;
    std::uint32_t transport = 0;
    double rate = 0;
    double lowLatency = 0;  // seconds, as PortAudio suggests
    bool jack = false;
    // Link devices only.
    QString clockUID;
    QString followerUID;
};

struct ListenerEntry {
    AudioHardware::ListenerToken token;
    std::optional<AudioHardware::Change> change;  // nothing: overload listener
    std::uint32_t device = 0;
    AudioHardware::Listener callback;
};

class StreamBase;

}  // namespace

struct PortAudioHardware::State {
    std::mutex mutex;
    bool initialized = false;
    std::vector<Device> devices;  // scanned devices, then link devices
    std::map<QString, std::uint32_t> idsByUID;
    std::map<QString, std::uint32_t> bufferByUID;
    std::uint32_t nextID = 1;
    std::optional<std::uint32_t> defaultOutput;
    // The JACK period as last seen by a stream; PortAudio does not tell it before.
    std::uint32_t jackPeriod = 0;
    // The socket of the JACK server PortAudio is connected to, if any.
    QString jackSocket;
    int openStreams = 0;
    bool rescanWanted = false;
    std::vector<ListenerEntry> listeners;
    ListenerToken nextToken = 1;
    std::vector<StreamBase*> streams;
    QString signature;
    QPointer<QTimer> poll;
    std::jthread notifier;

    ~State();
    Device* find(std::uint32_t id) {
        auto it = std::find_if(devices.begin(), devices.end(), [id](const Device& d) { return d.id == id; });
        return it == devices.end() ? nullptr : &*it;
    }
    Device* findUID(const QString& uid) {
        auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.uid == uid; });
        return it == devices.end() ? nullptr : &*it;
    }
    std::uint32_t idFor(const QString& uid) {
        auto [it, inserted] = idsByUID.try_emplace(uid, nextID);
        if (inserted)
            ++nextID;
        return it->second;
    }
    std::uint32_t bufferFrames(const Device& d);
    bool scanLocked();
    void startNotifier();
    void streamClosed();
};

namespace {

QString cardID(int card) {
    QFile file(QStringLiteral("/proc/asound/card%1/id").arg(card));
    if (!file.open(QIODevice::ReadOnly))
        return QString::number(card);
    return QString::fromUtf8(file.readAll()).trimmed();
}

// A name with a stable key for remembering a device: ALSA hardware by the card's id, which
// survives replugging and a changed card order, the rest by host and name.
void describe(Device& d, const PaDeviceInfo& info, PaHostApiTypeId host) {
    d.name = QString::fromUtf8(info.name);
    if (host == paJACK) {
        d.jack = true;
        d.uid = QStringLiteral("jack:") + d.name;
        d.transport = AudioHardware::transportCode("virt");
        return;
    }
    if (host != paALSA) {
        d.uid = QString::fromUtf8(Pa_GetHostApiInfo(info.hostApi)->name).toLower() + u':' + d.name;
        d.transport = 0;
        return;
    }
    static const QRegularExpression hw(QStringLiteral("\\(hw:(\\d+),(\\d+)\\)$"));
    const auto match = hw.match(d.name);
    const QString lower = d.name.toLower();
    if (!match.hasMatch()) {
        d.uid = QStringLiteral("alsa:") + d.name;
        d.transport = lower.contains(QStringLiteral("blue")) ? AudioHardware::transportCode("blue")
                                                              : AudioHardware::transportCode("virt");
        return;
    }
    const int card = match.captured(1).toInt();
    d.uid = QStringLiteral("alsa:%1:%2").arg(cardID(card), match.captured(2));
    if (QFileInfo::exists(QStringLiteral("/proc/asound/card%1/usbbus").arg(card)))
        d.transport = AudioHardware::transportCode("usb ");
    else if (lower.contains(QStringLiteral("hdmi")) || lower.contains(QStringLiteral("displayport")))
        d.transport = AudioHardware::transportCode("hdmi");
    else if (lower.contains(QStringLiteral("bluetooth")))
        d.transport = AudioHardware::transportCode("blue");
    else
        d.transport = AudioHardware::transportCode("bltn");
}

// What changes when hardware comes or goes: the ALSA card list and the running JACK servers.
QString hardwareSignature() {
    QString signature;
    QFile cards(QStringLiteral("/proc/asound/cards"));
    if (cards.open(QIODevice::ReadOnly))
        signature = QString::fromUtf8(cards.readAll());
    const QStringList jack = QDir(QStringLiteral("/dev/shm")).entryList({QStringLiteral("jack_*")}, QDir::System);
    return signature + jack.join(u'\n');
}

class StreamBase : public AudioOutputStream {
public:
    StreamBase(std::shared_ptr<PortAudioHardware::State> state, std::uint32_t device)
        : state_(std::move(state)), device_(device) {
        std::lock_guard lock(state_->mutex);
        state_->streams.push_back(this);
        ++state_->openStreams;
    }
    ~StreamBase() override { unregister(); }
    // Called first by each stream's destructor, so the notifier never sees a half-destroyed one.
    void unregister() {
        std::lock_guard lock(state_->mutex);
        if (registered_) {
            registered_ = false;
            if (const Device* d = state_->find(device_); d && d->jack && observedFrames())
                state_->jackPeriod = observedFrames();
            std::erase(state_->streams, this);
            state_->streamClosed();
        }
    }
    std::uint32_t device() const { return device_; }
    virtual std::uint32_t observedFrames() const = 0;
    std::uint64_t notifiedXruns = 0;  // the notifier's own counter, under the state's lock

private:
    std::shared_ptr<PortAudioHardware::State> state_;
    std::uint32_t device_;
    bool registered_ = true;
};

// One PortAudio output stream and its counters.
class PaOutput {
public:
    using Callback = std::function<void(float*, std::uint32_t)>;

    ~PaOutput() {
        if (stream_) {
            Pa_AbortStream(stream_);
            Pa_CloseStream(stream_);
        }
    }

    bool open(const Device& d, double rate, int channels, std::uint32_t frames, Callback callback) {
        callback_ = std::move(callback);
        PaStreamParameters out{};
        out.device = d.index;
        out.channelCount = channels;
        out.sampleFormat = paFloat32;
        out.suggestedLatency = d.jack ? d.lowLatency : double(frames) / rate;
        // JACK decides the period itself; ALSA gets the buffer the device is set to.
        const unsigned long perBuffer = d.jack ? paFramesPerBufferUnspecified : frames;
        if (Pa_IsFormatSupported(nullptr, &out, rate) != paFormatIsSupported)
            return false;
        if (Pa_OpenStream(&stream_, nullptr, &out, rate, perBuffer, paNoFlag, &PaOutput::render, this) != paNoError) {
            stream_ = nullptr;
            return false;
        }
        channels_ = channels;
        rate_ = rate;
        frames_ = frames;
        return true;
    }
    bool start() {
        if (!stream_)
            return false;
        if (Pa_IsStreamActive(stream_) == 1)
            return true;
        // A start may bring a new host thread: it is asked for again.
        thread_.store(0);
        priority_ = RenderPriority::unknown;
        return Pa_StartStream(stream_) == paNoError;
    }
    void stop() {
        if (stream_ && Pa_IsStreamStopped(stream_) == 0)
            Pa_StopStream(stream_);
    }
    bool running() const { return stream_ && Pa_IsStreamActive(stream_) == 1; }
    double latency() const {
        const PaStreamInfo* info = stream_ ? Pa_GetStreamInfo(stream_) : nullptr;
        return info ? info->outputLatency : 0;
    }
    int channels() const { return channels_; }
    double rate() const { return rate_; }
    std::uint32_t frames() const { return frames_; }
    std::atomic<std::uint64_t> callbacks{0};
    std::atomic<std::uint64_t> xruns{0};
    RenderPriority raisePriority() {
        if (priority_ == RenderPriority::unknown)
            priority_ = RealtimePriority::promote(thread_.load(std::memory_order_acquire));
        return priority_;
    }
    // What the host really hands over per callback (JACK decides it).
    std::atomic<std::uint32_t> observedFrames{0};

private:
    static int render(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags flags, void* user) {
        auto* self = static_cast<PaOutput*>(user);
        if (self->thread_.load(std::memory_order_relaxed) == 0)
            self->thread_.store(RealtimePriority::currentThread(), std::memory_order_release);
        if (flags & (paOutputUnderflow | paOutputOverflow))
            self->xruns.fetch_add(1, std::memory_order_relaxed);
        self->observedFrames.store(std::uint32_t(frames), std::memory_order_relaxed);
        self->callback_(static_cast<float*>(output), std::uint32_t(frames));
        self->callbacks.fetch_add(1, std::memory_order_relaxed);
        return paContinue;
    }

    PaStream* stream_ = nullptr;
    Callback callback_;
    std::atomic<std::int64_t> thread_{0};  // the host's render thread, once it has called
    RenderPriority priority_ = RenderPriority::unknown;
    int channels_ = 0;
    double rate_ = 0;
    std::uint32_t frames_ = 0;
};

class DeviceStream final : public StreamBase {
public:
    using StreamBase::StreamBase;

    bool open(const Device& d, double rate, int channels, std::uint32_t frames, RenderCallback render) {
        render_ = std::move(render);
        return output_.open(d, rate, channels, frames,
                            [this](float* out, std::uint32_t n) { render_(out, output_.channels(), n); });
    }
    ~DeviceStream() override {
        unregister();
        stop();
    }
    bool start() override { return output_.start(); }
    void stop() override { output_.stop(); }
    bool isRunning() const override { return output_.running(); }
    double sampleRate() const override { return output_.rate(); }
    int channels() const override { return output_.channels(); }
    std::uint32_t framesPerBuffer() const override { return output_.frames(); }
    double outputLatency() const override { return output_.latency(); }
    std::uint64_t callbackCount() const override { return output_.callbacks.load(); }
    std::uint64_t xrunCount() const override { return output_.xruns.load(); }
    RenderPriority raiseRenderPriority() override { return output_.raisePriority(); }
    std::uint32_t observedFrames() const override { return output_.observedFrames.load(); }

private:
    RenderCallback render_;
    PaOutput output_;
};

// A link: the program renders all channels on the clock device's callback; the clock
// device plays its own channels and the follower's channels travel through a ClockBridge
// to a second stream on the follower device.
class LinkStream final : public StreamBase {
public:
    using StreamBase::StreamBase;

    bool open(const Device& clock, const Device& follower, double rate, std::uint32_t frames, RenderCallback render) {
        render_ = std::move(render);
        clockChannels_ = clock.outputChannels;
        total_ = clock.outputChannels + follower.outputChannels;
        scratch_.assign(std::size_t(kLinkChunk) * std::size_t(total_), 0.0f);
        const double followerRate = follower.rate > 0 ? follower.rate : rate;
        // Two periods of the larger side keep the follower fed through either side's jitter.
        bridge_ = std::make_unique<ClockBridge>(follower.outputChannels, rate, followerRate,
                                                std::max<std::uint32_t>(frames, 256) * 2);
        if (!clockOut_.open(clock, rate, clockChannels_, frames,
                            [this](float* out, std::uint32_t n) { renderClock(out, n); }))
            return false;
        return followerOut_.open(follower, followerRate, follower.outputChannels, frames,
                                 [this](float* out, std::uint32_t n) { bridge_->read(out, n); });
    }
    ~LinkStream() override {
        unregister();
        stop();
    }
    bool start() override {
        if (!followerOut_.start())
            return false;
        if (!clockOut_.start()) {
            followerOut_.stop();
            return false;
        }
        return true;
    }
    void stop() override {
        clockOut_.stop();
        followerOut_.stop();
    }
    bool isRunning() const override { return clockOut_.running(); }
    std::uint32_t observedFrames() const override { return clockOut_.observedFrames.load(); }
    double sampleRate() const override { return clockOut_.rate(); }
    int channels() const override { return total_; }
    std::uint32_t framesPerBuffer() const override { return clockOut_.frames(); }
    double outputLatency() const override { return clockOut_.latency(); }
    std::uint64_t callbackCount() const override { return clockOut_.callbacks.load(); }
    std::uint64_t xrunCount() const override {
        return clockOut_.xruns.load() + followerOut_.xruns.load() + bridge_->dropouts();
    }
    RenderPriority raiseRenderPriority() override {
        followerOut_.raisePriority();
        return clockOut_.raisePriority();
    }

private:
    void renderClock(float* out, std::uint32_t frames) {
        while (frames > 0) {
            const std::uint32_t n = std::min(frames, kLinkChunk);
            render_(scratch_.data(), total_, n);
            for (std::uint32_t f = 0; f < n; ++f)
                for (int ch = 0; ch < clockChannels_; ++ch)
                    out[std::size_t(f) * std::size_t(clockChannels_) + std::size_t(ch)] =
                        scratch_[std::size_t(f) * std::size_t(total_) + std::size_t(ch)];
            bridge_->write(scratch_.data() + clockChannels_, total_, n);
            out += std::size_t(n) * std::size_t(clockChannels_);
            frames -= n;
        }
    }

    RenderCallback render_;
    int clockChannels_ = 0;
    int total_ = 0;
    std::vector<float> scratch_;
    std::unique_ptr<ClockBridge> bridge_;
    PaOutput clockOut_;
    PaOutput followerOut_;
};

}  // namespace

PortAudioHardware::State::~State() {
    // No Pa_Terminate here: at exit a JACK server may be gone already, and PortAudio's JACK
    // host asserts when it cannot close its client. The process ending frees everything.
    notifier = {};
}

std::uint32_t PortAudioHardware::State::bufferFrames(const Device& d) {
    if (d.jack) {
        for (StreamBase* s : streams)
            if (const Device* on = find(s->device()); on && on->jack && s->observedFrames())
                return s->observedFrames();
        return jackPeriod;
    }
    auto it = bufferByUID.find(d.uid);
    return it == bufferByUID.end() ? kDefaultAlsaBuffer : it->second;
}

void PortAudioHardware::State::streamClosed() {
    --openStreams;
    if (openStreams == 0 && rescanWanted) {
        // The streams are gone, so PortAudio may start afresh; the poll tells the listeners.
        signature.clear();
    }
}

bool PortAudioHardware::State::scanLocked() {
    if (openStreams > 0) {
        rescanWanted = true;
        return false;
    }
    rescanWanted = false;
    // Closing a client of a JACK server that has gone aborts inside PortAudio; keep that state.
    if (initialized && !jackSocket.isEmpty() && !QFileInfo::exists(jackSocket))
        return false;
    if (libraryStarted())
        Pa_Terminate();
    snd_lib_error_set_handler(&silentAlsaErrors);
    jackQuiet.store(!QFileInfo::exists(jackServerSocket()), std::memory_order_relaxed);
    jack_set_error_function(&jackMessage);
    jack_set_info_function(&jackMessage);
    PaJack_SetClientName("Marovelle");
    initialized = libraryStarted() = Pa_Initialize() == paNoError;

    std::vector<Device> links;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(links),
                 [](const Device& d) { return d.index == paNoDevice; });
    devices.clear();
    defaultOutput.reset();
    if (initialized) {
        const PaDeviceIndex count = Pa_GetDeviceCount();
        for (PaDeviceIndex i = 0; i < count; ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (!info)
                continue;
            Device d;
            d.index = i;
            describe(d, *info, Pa_GetHostApiInfo(info->hostApi)->type);
            // Two devices of one name (rare) keep apart by their order.
            while (findUID(d.uid))
                d.uid += u'+';
            d.id = idFor(d.uid);
            d.outputChannels = info->maxOutputChannels;
            d.rate = info->defaultSampleRate;
            d.lowLatency = info->defaultLowOutputLatency;
            devices.push_back(d);
        }
        jackSocket.clear();
        jackPeriod = 0;
        if (std::any_of(devices.begin(), devices.end(), [](const Device& d) { return d.jack; }))
            jackSocket = jackServerSocket();
        const PaDeviceIndex def = Pa_GetDefaultOutputDevice();
        for (const Device& d : devices)
            if (d.index == def && def != paNoDevice)
                defaultOutput = d.id;
    }
    // A link lives on while both of its devices are present.
    for (Device& link : links) {
        const Device* clock = findUID(link.clockUID);
        const Device* follower = findUID(link.followerUID);
        if (!clock || !follower)
            continue;
        link.outputChannels = clock->outputChannels + follower->outputChannels;
        link.rate = clock->rate;
        link.lowLatency = clock->lowLatency;
        link.jack = clock->jack;
        devices.push_back(link);
    }
    return true;
}

void PortAudioHardware::State::startNotifier() {
    if (notifier.joinable())
        return;
    // Dropouts are counted on the real-time threads; the listeners hear of them here.
    notifier = std::jthread([this](std::stop_token stop) {
        std::mutex sleepMutex;
        std::condition_variable_any wake;
        while (!stop.stop_requested()) {
            {
                std::unique_lock sleepLock(sleepMutex);
                wake.wait_for(sleepLock, stop, std::chrono::milliseconds(25), [] { return false; });
            }
            std::vector<Listener> calls;
            {
                std::lock_guard lock(mutex);
                for (StreamBase* s : streams) {
                    const std::uint64_t now = s->xrunCount();
                    for (; s->notifiedXruns < now; ++s->notifiedXruns)
                        for (const ListenerEntry& l : listeners)
                            if (!l.change && l.device == s->device())
                                calls.push_back(l.callback);
                }
            }
            for (const Listener& call : calls)
                call();
        }
    });
}

PortAudioHardware::PortAudioHardware() : state_(std::make_shared<State>()) {
    std::lock_guard lock(state_->mutex);
    state_->signature = hardwareSignature();
    state_->scanLocked();
}

PortAudioHardware::~PortAudioHardware() {
    delete state_->poll.data();
}

bool PortAudioHardware::rescan() {
    std::lock_guard lock(state_->mutex);
    state_->signature = hardwareSignature();
    return state_->scanLocked();
}

std::optional<std::vector<std::uint32_t>> PortAudioHardware::deviceIDs() {
    std::lock_guard lock(state_->mutex);
    if (!state_->initialized)
        return std::nullopt;
    std::vector<std::uint32_t> ids;
    for (const Device& d : state_->devices)
        ids.push_back(d.id);
    return ids;
}

std::optional<std::uint32_t> PortAudioHardware::defaultOutputDevice() {
    std::lock_guard lock(state_->mutex);
    if (!state_->initialized)
        return std::nullopt;
    return state_->defaultOutput.value_or(0);
}

std::optional<std::vector<int>> PortAudioHardware::outputStreamChannels(std::uint32_t device) {
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->find(device);
    if (!d)
        return std::nullopt;
    if (d->index == paNoDevice) {
        const Device* clock = state_->findUID(d->clockUID);
        const Device* follower = state_->findUID(d->followerUID);
        if (!clock || !follower)
            return std::nullopt;
        return std::vector<int>{clock->outputChannels, follower->outputChannels};
    }
    if (d->outputChannels <= 0)
        return std::vector<int>{};
    return std::vector<int>{d->outputChannels};
}

std::optional<QString> PortAudioHardware::stringProperty(std::uint32_t device, StringProperty property) {
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->find(device);
    if (!d)
        return std::nullopt;
    return property == StringProperty::uid ? d->uid : d->name;
}

std::optional<std::uint32_t> PortAudioHardware::transportType(std::uint32_t device) {
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->find(device);
    if (!d)
        return std::nullopt;
    return d->index == paNoDevice ? transportCode("grup") : d->transport;
}

std::optional<double> PortAudioHardware::nominalSampleRate(std::uint32_t device) {
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->find(device);
    if (!d)
        return std::nullopt;
    return d->rate;
}

std::optional<std::uint32_t> PortAudioHardware::frameProperty(std::uint32_t device, FrameProperty property) {
    std::lock_guard lock(state_->mutex);
    const Device* d = state_->find(device);
    if (!d)
        return std::nullopt;
    switch (property) {
    case FrameProperty::bufferFrameSize:
        return state_->bufferFrames(d->index == paNoDevice ? *state_->findUID(d->clockUID) : *d);
    case FrameProperty::latency: {
        // Beyond its buffer, the delay of an open stream as the host reports it.
        for (StreamBase* s : state_->streams)
            if (s->device() == device) {
                const double extra = s->outputLatency() * s->sampleRate() - double(s->framesPerBuffer());
                return std::uint32_t(std::max(0.0, std::round(extra)));
            }
        return 0u;
    }
    case FrameProperty::safetyOffset:
        return 0u;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint32_t>> PortAudioHardware::outputStreamLatencies(std::uint32_t device) {
    std::lock_guard lock(state_->mutex);
    if (!state_->find(device))
        return std::nullopt;
    // The host's figures already hold the whole delay (see the device latency).
    return std::vector<std::uint32_t>{};
}

std::optional<std::pair<double, double>> PortAudioHardware::bufferFrameSizeRange(std::uint32_t device) {
    std::lock_guard lock(state_->mutex);
    Device* d = state_->find(device);
    if (d && d->index == paNoDevice)
        d = state_->findUID(d->clockUID);
    if (!d)
        return std::nullopt;
    if (d->jack) {
        // The JACK server sets one period for all its clients.
        const double frames = state_->bufferFrames(*d);
        return std::pair{frames, frames};
    }
    return std::pair{kAlsaMinBuffer, kAlsaMaxBuffer};
}

bool PortAudioHardware::setBufferFrameSize(std::uint32_t device, std::uint32_t frames) {
    std::lock_guard lock(state_->mutex);
    Device* d = state_->find(device);
    if (d && d->index == paNoDevice)
        d = state_->findUID(d->clockUID);
    if (!d || d->jack || frames < kAlsaMinBuffer || frames > kAlsaMaxBuffer)
        return false;
    state_->bufferByUID[d->uid] = frames;
    return true;
}

AudioHardware::ListenerToken PortAudioHardware::addListener(Change change, Listener listener) {
    std::lock_guard lock(state_->mutex);
    const ListenerToken token = state_->nextToken++;
    state_->listeners.push_back({token, change, 0, std::move(listener)});
    if (!state_->poll && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // No hotplug events from PortAudio: look at the hardware once a second.
        // Owned by the application, so it goes with the event loop it runs on.
        state_->poll = new QTimer(QCoreApplication::instance());
        std::weak_ptr<State> weak = state_;
        QObject::connect(state_->poll.data(), &QTimer::timeout, [weak] {
            auto state = weak.lock();
            if (!state)
                return;
            std::vector<Listener> calls;
            {
                std::lock_guard lock(state->mutex);
                const QString now = hardwareSignature();
                if (now == state->signature || state->openStreams > 0)
                    return;
                state->signature = now;
                const auto before = state->defaultOutput;
                state->scanLocked();
                for (const ListenerEntry& l : state->listeners)
                    if (l.change == Change::devices ||
                        (l.change == Change::defaultOutput && before != state->defaultOutput))
                        calls.push_back(l.callback);
            }
            for (const Listener& call : calls)
                call();
        });
        state_->poll->start(1000);
    }
    return token;
}

std::optional<AudioHardware::ListenerToken> PortAudioHardware::addOverloadListener(std::uint32_t device,
                                                                                   Listener listener) {
    std::lock_guard lock(state_->mutex);
    if (!state_->find(device))
        return std::nullopt;
    const ListenerToken token = state_->nextToken++;
    state_->listeners.push_back({token, std::nullopt, device, std::move(listener)});
    state_->startNotifier();
    return token;
}

void PortAudioHardware::removeListener(ListenerToken token) {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->listeners, [token](const ListenerEntry& l) { return l.token == token; });
}

std::optional<std::uint32_t> PortAudioHardware::createLinkDevice(const LinkDescription& description) {
    std::lock_guard lock(state_->mutex);
    const Device* clock = state_->findUID(description.clockUID);
    const Device* follower = state_->findUID(description.followerUID);
    if (!clock || !follower || clock == follower || clock->index == paNoDevice || follower->index == paNoDevice ||
        state_->findUID(description.uid))
        return std::nullopt;
    Device link;
    link.uid = description.uid;
    link.name = description.name;
    link.id = state_->idFor(link.uid);
    link.clockUID = clock->uid;
    link.followerUID = follower->uid;
    link.outputChannels = clock->outputChannels + follower->outputChannels;
    link.rate = clock->rate;
    link.lowLatency = clock->lowLatency;
    link.jack = clock->jack;
    state_->devices.push_back(link);
    return link.id;
}

bool PortAudioHardware::destroyLinkDevice(std::uint32_t device) {
    std::lock_guard lock(state_->mutex);
    return std::erase_if(state_->devices, [device](const Device& d) {
               return d.id == device && d.index == paNoDevice;
           }) > 0;
}

std::expected<std::unique_ptr<AudioOutputStream>, AudioStreamError> PortAudioHardware::openOutputStream(
    std::uint32_t device, const AudioStreamFormat& format, AudioOutputStream::RenderCallback render) {
    Device d, clock, follower;
    std::uint32_t frames = 0;
    {
        std::lock_guard lock(state_->mutex);
        const Device* found = state_->find(device);
        if (!found || !state_->initialized)
            return std::unexpected(AudioStreamError::deviceMissing);
        d = *found;
        if (d.index == paNoDevice) {
            const Device* c = state_->findUID(d.clockUID);
            const Device* f = state_->findUID(d.followerUID);
            if (!c || !f)
                return std::unexpected(AudioStreamError::deviceMissing);
            clock = *c;
            follower = *f;
        }
        frames = format.framesPerBuffer ? format.framesPerBuffer
                                        : state_->bufferFrames(d.index == paNoDevice ? clock : d);
    }
    const double rate = format.sampleRate > 0 ? format.sampleRate : d.rate;
    if (frames == 0)
        frames = kDefaultAlsaBuffer;
    if (d.index == paNoDevice) {
        auto stream = std::make_unique<LinkStream>(state_, device);
        if (!stream->open(clock, follower, rate, frames, std::move(render)))
            return std::unexpected(AudioStreamError::formatRefused);
        return stream;
    }
    const int channels = format.channels > 0 ? format.channels : d.outputChannels;
    if (channels > d.outputChannels)
        return std::unexpected(AudioStreamError::formatRefused);
    auto stream = std::make_unique<DeviceStream>(state_, device);
    if (!stream->open(d, rate, channels, frames, std::move(render)))
        return std::unexpected(AudioStreamError::formatRefused);
    return stream;
}

}  // namespace marovelle
