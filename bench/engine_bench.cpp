// The whole DJ engine at 48 kHz in 256-frame callbacks: two decks playing with time stretching
// (±4 %), an automatic crossfade running, a sampler pad every two seconds, the limiter and the
// back-to-back master capture on. Reports the median and 99th percentile of the callback time
// as a share of the period (goal: p99 at most 10 %), quiet and with every other core busy,
// with the render thread at normal and at real-time priority.
//
// BM_EngineOnJack plays the same engine through a JACK server on the dummy driver with every
// other core busy and counts the dropouts (goal 0). MAROVELLE_JACK_SECONDS sets its playing time
// (default 10; the figure to quote is 600); MAROVELLE_JACK_REALTIME=0 runs the server and its
// clients without real-time scheduling. PortAudio's JACK host cannot start a second server in
// one process, so each setting is a run of its own.
#include "../tests/audio/deck/TestWave.h"
#include "../tests/support/JackTestServer.h"
#include "BusyCores.h"
#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckControls.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/MixControls.h"
#include "platform/audio/AudioOutputStream.h"
#include "platform/audio/PortAudioHardware.h"
#include "platform/audio/RealtimePriority.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/Clock.h"
#include "platform/work/ManualClock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>

namespace {

using namespace marovelle;

constexpr double kRate = 48000;
constexpr int kFrames = 256;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A minute of a four-to-the-floor pattern over a chord, at 48 kHz.
QString trackFile(const QString& name, double bpm) {
    const QString path = folder().filePath(name);
    if (QFile::exists(path))
        return path;
    test::writeWave(path, int(kRate), std::int64_t(60 * kRate), [bpm](std::int64_t i, int ch) {
        const double t = double(i) / kRate;
        const double beat = std::fmod(t, 60 / bpm);
        const double kick = beat < 0.08 ? std::exp(-40 * beat) * std::sin(2 * std::numbers::pi * 60 * beat) : 0;
        const double pad = 0.15 * (std::sin(2 * std::numbers::pi * (ch ? 330 : 220) * t) + std::sin(2 * std::numbers::pi * 277 * t));
        return 0.5 * kick + pad;
    });
    return path;
}

bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Loads both decks, sets them ±4 % apart and plays them; false when a load failed.
bool playTwoDecks(DJEngine& engine) {
    int loaded = 0;
    engine.deckA()->load(test::waveTrack(trackFile(QStringLiteral("a.wav"), 124)), [&](bool ok) { loaded += ok; });
    engine.deckB()->load(test::waveTrack(trackFile(QStringLiteral("b.wav"), 128)), [&](bool ok) { loaded += ok; });
    if (!waitFor([&] { return loaded == 2; }))
        return false;
    engine.deckA()->controls()->setPitch(4);
    engine.deckB()->controls()->setPitch(-4);
    engine.deckA()->play();
    engine.deckB()->play();
    engine.setB2BCapture(true);
    return true;
}

// What the display frame does beside the render: the fade goes back and forth, a pad now and then.
void frameWork(DJEngine& engine, std::int64_t callback) {
    if (callback % 4 == 0) {
        if (!engine.isAutoFading())
            engine.fadeCrossfader(engine.mix()->crossfader() > 0 ? -1 : 1, 8);
        engine.tick();
    }
    if (callback % 375 == 0)
        engine.sampler()->playPad(int(callback / 375) % 8);
}

void renderEngine(benchmark::State& state, bool paced) {
    const bool busy = state.range(0) != 0;
    const bool realtime = state.range(1) != 0;
    BackgroundWork work;
    ManualClock clock;
    DJEngine::Options options;
    options.offline = true;
    options.sampleRate = kRate;
    DJEngine engine(work, clock, options);
    engine.start();
    if (!playTwoDecks(engine)) {
        state.SkipWithError("the decks did not load");
        return;
    }
    RenderPriority priority = RenderPriority::refused;
    if (realtime)
        priority = RealtimePriority::promote(RealtimePriority::currentThread());

    std::vector<double> times;
    times.reserve(std::size_t(state.max_iterations));
    std::unique_ptr<bench::BusyCores> load;
    if (busy)
        load = std::make_unique<bench::BusyCores>(bench::usableCores() - 1);
    const auto period = std::chrono::duration<double>(kFrames / kRate);
    auto next = std::chrono::steady_clock::now();
    std::int64_t callback = 0;
    float peak = 0;
    for (auto _ : state) {
        if (paced) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
        const auto t0 = std::chrono::steady_clock::now();
        auto out = engine.renderOffline(kFrames);
        const auto t1 = std::chrono::steady_clock::now();
        for (const float v : out)
            peak = std::max(peak, std::abs(v));
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
        frameWork(engine, ++callback);
    }
    const int loaders = load ? load->count() : 0;
    load.reset();
    if (priority == RenderPriority::fifo || priority == RenderPriority::rtkit) {
        sched_param normal{};
        sched_setscheduler(0, SCHED_OTHER, &normal);
    }
    std::sort(times.begin(), times.end());
    auto share = [&](double q) { return bench::periodShare(times, q, period.count()); };
    state.counters["busy_cores"] = loaders;
    state.counters["realtime"] = priority == RenderPriority::fifo || priority == RenderPriority::rtkit;
    state.counters["median_%"] = 100 * share(0.5);
    state.counters["p99_%"] = 100 * share(0.99);
    state.counters["max_%"] = 100 * share(1.0);
    state.counters["peak"] = peak;  // the mix was heard
}

void BM_EngineRender(benchmark::State& state) { renderEngine(state, false); }
void BM_EngineRenderPaced(benchmark::State& state) { renderEngine(state, true); }

void BM_EngineOnJack(benchmark::State& state) {
    const bool realtime = !qEnvironmentVariableIsSet("MAROVELLE_JACK_REALTIME") ||
                          qEnvironmentVariableIntValue("MAROVELLE_JACK_REALTIME") != 0;
    state.SetLabel(realtime ? "real-time server" : "server without real-time");
    const int seconds = qEnvironmentVariableIsSet("MAROVELLE_JACK_SECONDS")
                            ? std::max(1, qEnvironmentVariableIntValue("MAROVELLE_JACK_SECONDS"))
                            : 10;
    test::JackTestServer server(realtime);
    if (!server.started()) {
        state.SkipWithError("jackd not found");
        return;
    }
    qputenv("JACK_DEFAULT_SERVER", server.name().toUtf8());
    {
        PortAudioHardware hardware;
        const auto device = server.waitForDevice(hardware);
        if (!device) {
            state.SkipWithError("no JACK output appeared");
            return;
        }
        DJSettings settings;
        settings.setOutputDeviceUID(hardware.stringProperty(*device, AudioHardware::StringProperty::uid).value_or(QString()));
        BackgroundWork work;
        const std::unique_ptr<Clock> clock = Clock::system();
        DJEngine::Options options;
        options.hardware = &hardware;
        options.settings = &settings;
        DJEngine engine(work, *clock, options);
        if (!engine.start() || !engine.outputStream()) {
            state.SkipWithError("the engine did not start on JACK");
            return;
        }
        if (!playTwoDecks(engine)) {
            state.SkipWithError("the decks did not load");
            return;
        }
        std::unique_ptr<bench::BusyCores> load;
        double played = 0;
        for (auto _ : state) {
            load = std::make_unique<bench::BusyCores>(bench::usableCores() - 1);
            const std::uint64_t before = engine.outputStream()->xrunCount();
            const std::uint64_t calls = engine.outputStream()->callbackCount();
            QElapsedTimer elapsed;
            elapsed.start();
            std::int64_t frame = 0;
            // The event loop runs the engine's own display tick; pads and fades as a set would.
            while (elapsed.elapsed() < seconds * 1000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
                if (!engine.isAutoFading())
                    engine.fadeCrossfader(engine.mix()->crossfader() > 0 ? -1 : 1, 8);
                if (++frame % 120 == 0)
                    engine.sampler()->playPad(int(frame / 120) % 8);
            }
            played = double(elapsed.nsecsElapsed()) / 1e9;
            state.counters["busy_cores"] = load->count();
            load.reset();
            state.counters["dropouts"] = double(engine.outputStream()->xrunCount() - before);
            state.counters["callbacks"] = double(engine.outputStream()->callbackCount() - calls);
        }
        state.counters["seconds"] = played;
        state.counters["expected"] = played * kRate / kFrames;
        state.counters["render_realtime"] =
            engine.status()->renderPriority() != RenderPriority::refused && engine.status()->renderPriority() != RenderPriority::unknown;
        engine.stop();
    }
    qunsetenv("JACK_DEFAULT_SERVER");
}

BENCHMARK(BM_EngineRender)->ArgNames({"busy", "rt"})->Args({0, 0})->Args({1, 0})->Args({1, 1})->Iterations(20000)->Unit(benchmark::kMicrosecond);
// 2000 callbacks: 10.7 s of audio each.
BENCHMARK(BM_EngineRenderPaced)->ArgNames({"busy", "rt"})->Args({0, 0})->Args({1, 0})->Args({1, 1})->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineOnJack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The engine's settings and data stay out of the user's folders.
    qputenv("HOME", folder().path().toUtf8());
    qputenv("XDG_DATA_HOME", folder().filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", folder().filePath(QStringLiteral("config")).toUtf8());
    qputenv("MAROVELLE_DATA_DIR", folder().filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("the engine, 256 frames at 48 kHz (period %.2f ms); shares of the period; busy/1: %d other cores "
                "loaded; rt/1: the render thread at real-time priority\n",
                1000.0 * kFrames / kRate, bench::usableCores() - 1);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
