// Plays a sine through a JACK server on the dummy driver (48 kHz, 256-frame periods) for a
// few seconds and reports the callbacks that ran, the callbacks the period promised, and the
// dropouts: cycles the server counted as late (xruns) and the overloads it announced. The
// dropouts depend on how busy the machine is, so they are reported here, never asserted.
// MAROVELLE_JACK_SECONDS sets the playing time (default 5).
#include "../tests/support/JackTestServer.h"
#include "platform/audio/PortAudioHardware.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>

namespace {

using namespace marovelle;

void BM_JackDummyPlayback(benchmark::State& state) {
    const int seconds = qEnvironmentVariableIsSet("MAROVELLE_JACK_SECONDS")
                            ? std::max(1, qEnvironmentVariableIntValue("MAROVELLE_JACK_SECONDS"))
                            : 5;
    test::JackTestServer server;
    if (!server.started()) {
        state.SkipWithError("jackd not found");
        return;
    }
    qputenv("JACK_DEFAULT_SERVER", server.name().toUtf8());
    PortAudioHardware hardware;
    const auto device = server.waitForDevice(hardware);
    if (!device) {
        state.SkipWithError("no JACK output appeared");
        return;
    }
    std::atomic<int> overloads{0};
    const auto listener = hardware.addOverloadListener(*device, [&overloads] { ++overloads; });

    double phase = 0;
    auto stream = hardware.openOutputStream(*device, {48000, 2, 0}, [&](float* out, int channels, std::uint32_t frames) {
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float v = 0.25f * float(std::sin(phase));
            phase = std::fmod(phase + 2 * std::numbers::pi * 440.0 / 48000.0, 2 * std::numbers::pi);
            for (int ch = 0; ch < channels; ++ch)
                out[f * std::uint32_t(channels) + std::uint32_t(ch)] = v;
        }
    });
    if (!stream) {
        state.SkipWithError(audioStreamErrorDescription(stream.error()).toUtf8().constData());
        return;
    }
    double played = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        (*stream)->start();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        (*stream)->stop();
        played = double(clock.nsecsElapsed()) / 1e9;
    }
    state.counters["seconds"] = played;
    state.counters["callbacks"] = double((*stream)->callbackCount());
    state.counters["expected"] = played * 48000.0 / 256.0;
    state.counters["dropouts"] = double((*stream)->xrunCount());
    state.counters["overloads"] = overloads.load();
    if (listener)
        hardware.removeListener(*listener);
    stream->reset();
}

BENCHMARK(BM_JackDummyPlayback)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
