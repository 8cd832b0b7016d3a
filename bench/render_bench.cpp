// Render cost of two playing decks at 48 kHz in 256-frame callbacks: time stretching, EQ,
// sweep filter, one beat effect and echo on both. Reports the median and 99th percentile of
// the callback time as a share of the buffer period (goal: p99 at most 10 %).
#include "audio/core/DeckCore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using namespace marovelle;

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

std::unique_ptr<DeckCore> playingDeck(const Track& track, double tempo, BeatEffects::Kind kind) {
    auto core = std::make_unique<DeckCore>(kRate, nullptr, true);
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

void BM_TwoDeckRender(benchmark::State& state) {
    const Track track(static_cast<std::int64_t>(240 * kRate));
    auto a = playingDeck(track, 1.04, BeatEffects::Kind::flanger);
    auto b = playingDeck(track, 0.96, BeatEffects::Kind::phaser);
    std::vector<float> l(kFrames), r(kFrames);
    std::vector<double> times;
    times.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        a->renderBlock(l.data(), r.data(), kFrames, 0);
        b->renderBlock(l.data(), r.data(), kFrames, 0);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(l.data());
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    const double period = kFrames / kRate;
    auto share = [&](double q) {
        return times.empty() ? 0.0 : times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))] / period;
    };
    state.counters["median_share_%"] = 100 * share(0.5);
    state.counters["p99_share_%"] = 100 * share(0.99);
    state.counters["economy_A"] = static_cast<double>(a->economy);
}
BENCHMARK(BM_TwoDeckRender)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
