// Render cost of two playing decks at 48 kHz in 256-frame callbacks: time stretching, EQ,
// sweep filter, one beat effect and echo on both. Reports the median and 99th percentile of
// the callback time as a share of the buffer period (goal: p99 at most 10 %), on a quiet machine
// and with every other core busy, rendering back to back and paced like a sound card.
//
// The decks adapt to load as in the application, so a slow callback lowers the stretcher's
// economy level; each run reports the highest level a deck went to (from the render statistics)
// and the share of callbacks rendered below full quality.
#include "audio/core/DeckCore.h"
#include "audio/core/RenderTiming.h"
#include "BusyCores.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

using namespace marovelle;
using bench::BusyCores;
using bench::usableCores;

constexpr double kRate = 48000;
constexpr int kFrames = 256;

struct Track {
    std::vector<std::int16_t> samples;
    std::atomic<std::int64_t> decoded{0};
    std::atomic<int> complete{1};

    explicit Track(std::int64_t frames) : samples(static_cast<std::size_t>(2 * frames + 8)) {
        for (std::int64_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double kick = std::fmod(t, 0.5) < 0.05 ? std::sin(2 * std::numbers::pi * 55 * t) : 0.0;
            samples[static_cast<std::size_t>(2 * i)] =
                static_cast<std::int16_t>(8000 * (std::sin(2 * std::numbers::pi * 220 * t) + kick));
            samples[static_cast<std::size_t>(2 * i + 1)] =
                static_cast<std::int16_t>(8000 * (std::sin(2 * std::numbers::pi * 330 * t) + kick));
        }
        decoded = frames;
    }
};

std::unique_ptr<DeckCore> playingDeck(const Track& track, double tempo, BeatEffects::Kind kind,
                                      std::shared_ptr<RenderTiming> timing) {
    auto core = std::make_unique<DeckCore>(kRate, std::move(timing), true);
    auto& p = core->parameters;
    p.gain.store(1);
    p.keylock.store(1);
    p.tempo.store(tempo);
    p.eqLow.store(-0.5);
    p.eqHigh.store(0.3);
    p.filter.store(0.4);
    DeckCommand load;
    load.kind = DeckCommand::Kind::load;
    load.samples = track.samples.data();
    load.decoded = &track.decoded;
    load.complete = &track.complete;
    load.trackRate = kRate;
    core->commands.send(load);
    DeckCommand play;
    play.kind = DeckCommand::Kind::play;
    core->commands.send(play);
    DeckFXConfiguration fx;
    fx.kind = kind;
    fx.depth = 0.7;
    fx.echoEnabled = true;
    fx.echoAmount = 0.6;
    fx.echoTime = 0.375;
    core->effectUpdates.push(fx);
    return core;
}

void renderTwoDecks(benchmark::State& state, bool paced) {
    const bool busy = state.range(0) != 0;
    const Track track(static_cast<std::int64_t>(240 * kRate));
    auto timing = std::make_shared<RenderTiming>();
    auto a = playingDeck(track, 1.04, BeatEffects::Kind::flanger, timing);
    auto b = playingDeck(track, 0.96, BeatEffects::Kind::phaser, timing);
    std::vector<float> l(kFrames), r(kFrames);
    std::vector<double> times;
    times.reserve(std::size_t(state.max_iterations));
    std::int64_t economical = 0;
    std::unique_ptr<BusyCores> load;
    if (busy)
        load = std::make_unique<BusyCores>(usableCores() - 1);
    const auto period = std::chrono::duration<double>(kFrames / kRate);
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (paced) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
        const auto t0 = std::chrono::steady_clock::now();
        a->renderBlock(l.data(), r.data(), kFrames, 0);
        b->renderBlock(l.data(), r.data(), kFrames, 0);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(l.data());
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
        // This thread is the decks' render thread, so their render state is its own to read.
        economical += a->economy > 0 || b->economy > 0;
    }
    const int loaders = load ? load->count() : 0;
    load.reset();
    std::sort(times.begin(), times.end());
    auto share = [&](double q) { return bench::periodShare(times, q, period.count()); };
    state.counters["busy_cores"] = loaders;
    state.counters["median_%"] = 100 * share(0.5);
    state.counters["p99_%"] = 100 * share(0.99);
    state.counters["max_%"] = 100 * share(1.0);
    state.counters["economy_max"] = double(timing->economyBits.load());
    state.counters["economical_%"] = times.empty() ? 0.0 : 100.0 * double(economical) / double(times.size());
}

void BM_TwoDeckRender(benchmark::State& state) { renderTwoDecks(state, false); }
void BM_TwoDeckRenderPaced(benchmark::State& state) { renderTwoDecks(state, true); }

BENCHMARK(BM_TwoDeckRender)->ArgName("busy")->Arg(0)->Arg(1)->Iterations(20000)->Unit(benchmark::kMicrosecond);
// 2000 callbacks: 10.7 s of audio each.
BENCHMARK(BM_TwoDeckRenderPaced)->ArgName("busy")->Arg(0)->Arg(1)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("two decks, 256 frames at 48 kHz (period %.2f ms); shares of the period; busy/1: %d other cores "
                "loaded;\npaced: one callback per period, as a sound card asks; economy_max: highest economy level "
                "(0 full, 1 coarse, 2 natural)\n",
                1000.0 * kFrames / kRate, usableCores() - 1);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
