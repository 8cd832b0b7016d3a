// Tempo estimate and beat grid of a generated four-minute drum track: the import's tempo
// pass at 22,050 Hz over the whole track, and the deck's grid over its first 150 seconds
// at 44,100 Hz with the estimate as the hint.

#include <benchmark/benchmark.h>

#include "../tests/library/analysis/ClickTrack.h"
#include "library/analysis/BeatAnalyzer.h"
#include "library/analysis/BeatGrid.h"

#include <map>

using namespace marovelle;

namespace {

const std::vector<float>& track(double sampleRate) {
    static std::map<double, std::vector<float>> tracks;
    auto& samples = tracks[sampleRate];
    if (samples.empty()) {
        test::ClickTrack t;
        t.bpm = 126;
        t.seconds = 240;
        t.sampleRate = sampleRate;
        samples = t.render();
    }
    return samples;
}

std::optional<double> estimateTempo(const std::vector<float>& samples) {
    BeatAnalyzer analyzer(22050);
    for (const float x : samples)
        analyzer.process(x);
    return analyzer.estimateTempo();
}

std::optional<BeatGrid::Details> grid(const std::vector<float>& samples, double hint) {
    const auto frames = std::min<std::int64_t>(std::int64_t(samples.size()), 44100 * 150);
    const std::span<const float> channels[] = {samples};
    return BeatGrid::detectInChannels(frames, channels, 44100, hint);
}

void BM_TempoEstimate(benchmark::State& state) {
    const auto& samples = track(22050);
    for (auto _ : state)
        benchmark::DoNotOptimize(estimateTempo(samples));
    state.counters["bpm"] = estimateTempo(samples).value_or(0);
}

void BM_BeatGrid(benchmark::State& state) {
    const auto& samples = track(44100);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid(samples, 126));
    state.counters["bpm"] = grid(samples, 126)->result.bpm;
}

void BM_TempoAndGrid(benchmark::State& state) {
    const auto& slow = track(22050);
    const auto& full = track(44100);
    for (auto _ : state) {
        const auto tempo = estimateTempo(slow);
        benchmark::DoNotOptimize(grid(full, tempo.value_or(120)));
    }
}

}  // namespace

BENCHMARK(BM_TempoEstimate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TempoAndGrid)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
