// Time from `play` on a 4-minute MP3 to the first frame of it rendered on an output device,
// beside one bare `ffmpeg -i F -t 1 -f null -` on the same file: both with the file's pages
// evicted from the cache (cold) and cached (warm). Goal: the player at most 1.0x ffmpeg.
//
// Cold is a player made afresh, so its device stream opens too; warm is the same player
// starting the file again as a new track, its stream already running, as for every track after
// the first. The device is a JACK server on the dummy driver (48 kHz, 256-frame periods), so a
// frame waits up to one period (5.3 ms) for its callback; ffmpeg pays for starting a process.
//
// Quality beside speed: the first second the device received, against ffmpeg's own decoding
// of that second at the device's rate (signal-to-noise ratio in dB).
// MAROVELLE_PLAYER_RUNS sets the runs per state (default 9).
#include "../tests/support/JackTestServer.h"
#include "ProcessFigures.h"
#include "audio/player/Player.h"
#include "platform/audio/PortAudioHardware.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/Clock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace marovelle;
using Steady = std::chrono::steady_clock;

constexpr int kCaptureFrames = 2 * 48000;

// The machine's outputs as PortAudio has them, with the moment the first sound left a render
// callback and the first seconds after it kept.
class TimingHardware final : public AudioHardware {
public:
    explicit TimingHardware(AudioHardware& inner) : m_inner(inner), m_capture(std::size_t(kCaptureFrames) * 2) {}

    void reset() {
        m_first.store(0);
        m_captured.store(0);
    }
    // Nanoseconds on the steady clock; 0 while nothing was heard.
    std::int64_t firstSound() const { return m_first.load(); }
    std::vector<float> captured() const {
        return {m_capture.begin(), m_capture.begin() + std::ptrdiff_t(m_captured.load()) * 2};
    }

    std::optional<std::vector<std::uint32_t>> deviceIDs() override { return m_inner.deviceIDs(); }
    std::optional<std::uint32_t> defaultOutputDevice() override { return m_inner.defaultOutputDevice(); }
    std::optional<std::vector<int>> outputStreamChannels(std::uint32_t d) override {
        return m_inner.outputStreamChannels(d);
    }
    std::optional<QString> stringProperty(std::uint32_t d, StringProperty p) override {
        return m_inner.stringProperty(d, p);
    }
    std::optional<std::uint32_t> transportType(std::uint32_t d) override { return m_inner.transportType(d); }
    std::optional<double> nominalSampleRate(std::uint32_t d) override { return m_inner.nominalSampleRate(d); }
    std::optional<std::uint32_t> frameProperty(std::uint32_t d, FrameProperty p) override {
        return m_inner.frameProperty(d, p);
    }
    std::optional<std::vector<std::uint32_t>> outputStreamLatencies(std::uint32_t d) override {
        return m_inner.outputStreamLatencies(d);
    }
    std::optional<std::pair<double, double>> bufferFrameSizeRange(std::uint32_t d) override {
        return m_inner.bufferFrameSizeRange(d);
    }
    bool setBufferFrameSize(std::uint32_t d, std::uint32_t f) override { return m_inner.setBufferFrameSize(d, f); }
    ListenerToken addListener(Change c, Listener l) override { return m_inner.addListener(c, std::move(l)); }
    std::optional<ListenerToken> addOverloadListener(std::uint32_t d, Listener l) override {
        return m_inner.addOverloadListener(d, std::move(l));
    }
    void removeListener(ListenerToken t) override { m_inner.removeListener(t); }
    std::optional<std::uint32_t> createLinkDevice(const LinkDescription& d) override {
        return m_inner.createLinkDevice(d);
    }
    bool destroyLinkDevice(std::uint32_t d) override { return m_inner.destroyLinkDevice(d); }

    std::expected<std::unique_ptr<AudioOutputStream>, AudioStreamError> openOutputStream(
        std::uint32_t device, const AudioStreamFormat& format, AudioOutputStream::RenderCallback render) override {
        return m_inner.openOutputStream(device, format,
                                        [this, render = std::move(render)](float* out, int channels, std::uint32_t frames) {
                                            render(out, channels, frames);
                                            observe(out, channels, frames);
                                        });
    }

private:
    void observe(const float* out, int channels, std::uint32_t frames) {
        std::uint32_t start = 0;
        if (m_first.load(std::memory_order_relaxed) == 0) {
            while (start < frames && out[std::size_t(start) * std::size_t(channels)] == 0.0f)
                ++start;
            if (start == frames)
                return;
            m_first.store(Steady::now().time_since_epoch().count());
        }
        std::int64_t at = m_captured.load(std::memory_order_relaxed);
        for (std::uint32_t f = start; f < frames && at < kCaptureFrames; ++f, ++at) {
            m_capture[std::size_t(at) * 2] = out[std::size_t(f) * std::size_t(channels)];
            m_capture[std::size_t(at) * 2 + 1] = channels > 1 ? out[std::size_t(f) * std::size_t(channels) + 1] : 0;
        }
        m_captured.store(at);
    }

    AudioHardware& m_inner;
    std::atomic<std::int64_t> m_first{0};
    std::atomic<std::int64_t> m_captured{0};
    std::vector<float> m_capture;
};

// Drops the file's pages from the cache, as after a restart.
bool evict(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    ::fdatasync(fd);
    const bool ok = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return ok;
}

void touch(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(1 << 20).isEmpty()) {
        }
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ffmpeg's decoding of the file's first `seconds` at 48 kHz stereo.
std::vector<float> reference(const QString& path, double seconds) {
    const bench::ChildRun run = bench::runChild(
        QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                   QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-f"),
                                   QStringLiteral("f32le"), QStringLiteral("-ac"), QStringLiteral("2"),
                                   QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-")});
    std::vector<float> samples(std::size_t(run.output.size()) / sizeof(float));
    std::memcpy(samples.data(), run.output.constData(), samples.size() * sizeof(float));
    return samples;
}

// SNR of `heard` against `expected` (both interleaved stereo) over one second, after the
// start's 10 ms glide, at the best alignment within ±20 ms.
double snr(const std::vector<float>& heard, const std::vector<float>& expected) {
    constexpr int skip = 480, length = 48000, reach = 960;
    const auto first = std::find_if(expected.begin(), expected.end(), [](float v) { return v != 0; });
    const std::ptrdiff_t origin = (first - expected.begin()) / 2;
    double best = -1e9;
    for (int lag = -reach; lag <= reach; ++lag) {
        double signal = 0, noise = 0;
        bool complete = true;
        for (int i = skip; i < skip + length && complete; ++i) {
            const std::ptrdiff_t j = origin + i + lag;
            if (std::size_t(i) * 2 + 1 >= heard.size() || j < 0 || std::size_t(j) * 2 + 1 >= expected.size()) {
                complete = false;
                break;
            }
            for (int c = 0; c < 2; ++c) {
                const double e = expected[std::size_t(j) * 2 + std::size_t(c)];
                const double d = heard[std::size_t(i) * 2 + std::size_t(c)] - e;
                signal += e * e;
                noise += d * d;
            }
        }
        if (complete && noise > 0)
            best = std::max(best, 10 * std::log10(signal / noise));
    }
    return best;
}

void BM_PlayToFirstFrame(benchmark::State& state) {
    const int runs = qEnvironmentVariableIsSet("MAROVELLE_PLAYER_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("MAROVELLE_PLAYER_RUNS"))
                         : 9;
    QTemporaryDir scratch;
    const QString file = QDir(scratch.path()).filePath(QStringLiteral("vier-minuten.mp3"));
    // Four minutes of something like music: a bass line, a chord and hats, 192 kbit/s.
    const bench::ChildRun made = bench::runChild(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=exprs='0.3*sin(2*PI*55*t+1)*(0.6+0.4*sin(2*PI*2*t))+0.12*sin(2*PI*440*t)+0.08*sin(2*PI*"
                        "554*t)+0.05*(random(0)-0.5)*lt(mod(t,0.25),0.03)|0.3*sin(2*PI*55*t+1)*(0.6+0.4*sin(2*PI*2*t))+0.12*"
                        "sin(2*PI*659*t)+0.05*(random(1)-0.5)*lt(mod(t,0.25),0.03)':s=44100:d=240"),
         QStringLiteral("-b:a"), QStringLiteral("192k"), QStringLiteral("-y"), file});
    if (!made.ok) {
        state.SkipWithError("ffmpeg could not make the test file");
        return;
    }
    test::JackTestServer server;
    if (!server.started()) {
        state.SkipWithError("jackd not found");
        return;
    }
    qputenv("JACK_DEFAULT_SERVER", server.name().toUtf8());
    PortAudioHardware portAudio;
    const auto device = server.waitForDevice(portAudio);
    if (!device) {
        state.SkipWithError("no JACK output appeared");
        return;
    }
    TimingHardware hardware(portAudio);
    const auto clock = Clock::system();
    BackgroundWork work;
    Player::Track track{QUuid::createUuid(), QStringLiteral("Vier Minuten"), std::nullopt};
    track.url = QUrl::fromLocalFile(file);

    const auto makePlayer = [&] {
        Player::Services services;
        services.hardware = &hardware;
        services.device = [id = *device](AudioHardware&) { return std::optional(id); };
        auto player = std::make_unique<Player>(*clock, work, std::move(services));
        player->setVolume(1.0);
        return player;
    };
    // Seconds from `play` of the file as a new track to the first sound on the device.
    const auto playOnce = [&](Player& player) {
        // What played before falls silent; its stream runs on.
        player.pause();
        const std::uint64_t callbacks = player.output().callbackCount();
        while (player.output().isStreaming() && player.output().callbackCount() < callbacks + 4)
            QThread::yieldCurrentThread();
        hardware.reset();
        Player::Track fresh = track;
        fresh.id = QUuid::createUuid();
        const auto start = Steady::now();
        player.play(fresh, {fresh}, {Player::QueueSource::library, {}}, QStringLiteral("Alle Titel"));
        while (hardware.firstSound() == 0) {
            QCoreApplication::processEvents();
            if (Steady::now() - start > std::chrono::seconds(10))
                return -1.0;
        }
        return double(hardware.firstSound() - start.time_since_epoch().count()) / 1e9;
    };
    const QStringList ffmpegArguments{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                      QStringLiteral("-i"), file, QStringLiteral("-t"), QStringLiteral("1"),
                                      QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};

    std::vector<double> playerCold, playerWarm, ffmpegCold, ffmpegWarm;
    double quality = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            evict(file);
            ffmpegCold.push_back(bench::runChild(QStringLiteral("ffmpeg"), ffmpegArguments).wallSeconds);
            touch(file);
            ffmpegWarm.push_back(bench::runChild(QStringLiteral("ffmpeg"), ffmpegArguments).wallSeconds);

            evict(file);
            auto player = makePlayer();
            playerCold.push_back(playOnce(*player));
            playerWarm.push_back(playOnce(*player));
            if (run == 0) {
                // A second and a half of what the device received after the first frame.
                const auto start = Steady::now();
                while (Steady::now() - start < std::chrono::milliseconds(1600))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                quality = snr(hardware.captured(), reference(file, 2));
            }
            player.reset();
        }
    }
    state.counters["player_cold_ms"] = median(playerCold) * 1e3;
    state.counters["player_warm_ms"] = median(playerWarm) * 1e3;
    state.counters["ffmpeg_cold_ms"] = median(ffmpegCold) * 1e3;
    state.counters["ffmpeg_warm_ms"] = median(ffmpegWarm) * 1e3;
    state.counters["ratio_cold"] = median(playerCold) / median(ffmpegCold);
    state.counters["ratio_warm"] = median(playerWarm) / median(ffmpegWarm);
    state.counters["snr_db"] = quality;
    std::printf("play to first frame, median of %d: cold %.1f ms (ffmpeg %.1f ms, %.2fx), warm %.1f ms (ffmpeg %.1f ms, "
                "%.2fx); first second against ffmpeg's decoding: %.1f dB SNR\n",
                runs, median(playerCold) * 1e3, median(ffmpegCold) * 1e3, median(playerCold) / median(ffmpegCold),
                median(playerWarm) * 1e3, median(ffmpegWarm) * 1e3, median(playerWarm) / median(ffmpegWarm), quality);
}

BENCHMARK(BM_PlayToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
