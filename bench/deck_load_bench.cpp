// Loading a generated 6-minute MP3 onto a deck, beside one bare decode of the same file by
// ffmpeg (`ffmpeg -i F -f null -`): when the deck can play (its render core holds the audio and
// the first 2 s are decoded) and when it is fully loaded (decoded, waveform, tempo and beat grid
// applied): without an analysis cache entry, with the tempo unknown and with it known from the
// library, and from the cache. Goals: playable within 0.1× the bare decode, fully loaded within 1.0×. Beside the times, what the load found: the
// waveform's points and the grid's tempo against the material's.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "../tests/library/analysis/TempoMaterial.h"
#include "IsolatedHome.h"
#include "ProcessFigures.h"
#include "WavFile.h"
#include "audio/deck/AnalysisCache.h"
#include "audio/deck/DJDeck.h"
#include "audio/engine/DJEngine.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

constexpr double kSeconds = 360;
constexpr double kBPM = 124;
constexpr double kPlayableSeconds = 2;
constexpr int kRuns = 3;

struct Fixture {
    QTemporaryDir root;
    QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QString mp3;
    double decodeMs = 0;  // the bare decode, median of five runs

    bool prepare() {
        test::TempoMaterial material;
        material.kind = test::TempoMaterial::Kind::thumpUnderChord;
        material.bpm = kBPM;
        material.seconds = kSeconds;
        const std::vector<float> mono = material.render();
        bench::WavAudio wav;
        wav.rate = int(material.sampleRate);
        wav.channels = 2;
        wav.samples.reserve(mono.size() * 2);
        for (const float v : mono) {
            wav.samples.push_back(v);
            wav.samples.push_back(v);
        }
        const QString source = root.filePath(QStringLiteral("material.wav"));
        mp3 = root.filePath(QStringLiteral("material.mp3"));
        if (!bench::writeWav(source, wav))
            return false;
        if (!bench::runChild(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                      QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-c:a"),
                                      QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k"), mp3})
                 .ok)
            return false;
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            const bench::ChildRun run =
                bench::runChild(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                         QStringLiteral("-i"), mp3, QStringLiteral("-f"), QStringLiteral("null"),
                                         QStringLiteral("-")});
            if (!run.ok)
                return false;
            runs.push_back(run.wallSeconds * 1000);
        }
        std::sort(runs.begin(), runs.end());
        decodeMs = runs[runs.size() / 2];
        return true;
    }
};

Fixture* fixture = nullptr;

struct LoadFigures {
    double playableMs = 0;
    double loadedMs = 0;
    double waveformMs = 0;  // from the cache's answer to the waveform, made while decoding
    double gridMs = 0;
    std::size_t waveformPoints = 0;
    double gridBPM = 0;
};

// One load of the file under the track identity onto a fresh engine's deck, so no decoded audio
// is at hand; nothing when it did not finish.
std::optional<LoadFigures> loadOnce(BackgroundWork& work, const QUuid& id, bool knownTempo) {
    ManualClock timers;
    LoadFigures figures;
    DJEngine::Options options;
    options.offline = true;
    options.sampleRate = 44100;
    options.deckServices.recordSpan = [&figures](const QString& name, double ms, const QString&) {
        if (name == QStringLiteral("Wellenform"))
            figures.waveformMs = ms;
        else if (name == QStringLiteral("Raster"))
            figures.gridMs = ms;
    };
    DJEngine engine(work, timers, options);
    DJDeck& deck = *engine.deckA();
    PlayerTrack track;
    track.id = id;
    track.title = QStringLiteral("Material");
    track.url = QUrl::fromLocalFile(fixture->mp3);
    if (knownTempo) {
        track.analysis = AudioAnalysis{};
        track.analysis->bpm = kBPM;
    }

    QEventLoop loop;
    QElapsedTimer clock;
    bool loaded = false;
    // Watches the decode as the render core would read it: how far it is decoded.
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const auto audio = deck.audio();
        if (figures.playableMs == 0 && audio &&
            audio->decoded()->load(std::memory_order_acquire) >= std::int64_t(kPlayableSeconds * audio->sampleRate()))
            figures.playableMs = double(clock.nsecsElapsed()) / 1e6;
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    clock.start();
    watch.start();
    deck.load(track, {}, [&] {
        figures.loadedMs = double(clock.nsecsElapsed()) / 1e6;
        loaded = true;
        loop.quit();
    });
    loop.exec();
    if (!loaded)
        return std::nullopt;
    if (figures.playableMs == 0 || figures.playableMs > figures.loadedMs)
        figures.playableMs = figures.loadedMs;  // decoded faster than the watch looked
    figures.waveformPoints = deck.state().waveform() ? deck.state().waveform()->amplitude.size() : 0;
    figures.gridBPM = deck.bpm().value_or(0);
    return figures;
}

void load(benchmark::State& state, bool cached, bool knownTempo) {
    BackgroundWork work;
    const QUuid warmed = QUuid::createUuid();
    if (cached && !loadOnce(work, warmed, knownTempo)) {
        state.SkipWithError("the load did not finish");
        return;
    }
    // The load writes its cache entry in the background after it finished.
    for (int i = 0; cached && i < 1000 && !AnalysisCache::load(warmed, fixture->mp3); ++i)
        QThread::msleep(10);
    std::vector<LoadFigures> runs;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            const auto figures = loadOnce(work, cached ? warmed : QUuid::createUuid(), knownTempo);
            if (!figures) {
                state.SkipWithError("the load did not finish");
                return;
            }
            runs.push_back(*figures);
        }
        std::sort(runs.begin(), runs.end(), [](const auto& x, const auto& y) { return x.loadedMs < y.loadedMs; });
        state.SetIterationTime(runs[runs.size() / 2].loadedMs / 1000);
    }
    std::vector<double> playable;
    for (const LoadFigures& run : runs)
        playable.push_back(run.playableMs);
    std::sort(playable.begin(), playable.end());
    const LoadFigures& median = runs[runs.size() / 2];
    state.counters["ffmpeg_decode_ms"] = fixture->decodeMs;
    state.counters["playable_ms"] = playable[playable.size() / 2];
    state.counters["loaded_ms"] = median.loadedMs;
    state.counters["playable_ratio"] = playable[playable.size() / 2] / fixture->decodeMs;
    state.counters["loaded_ratio"] = median.loadedMs / fixture->decodeMs;
    state.counters["waveform_ms"] = median.waveformMs;
    state.counters["grid_ms"] = median.gridMs;
    state.counters["waveform_points"] = double(median.waveformPoints);
    state.counters["grid_bpm"] = median.gridBPM;
    state.counters["grid_bpm_error"] = median.gridBPM - kBPM;
}

// A file the deck knows nothing of: the load estimates the tempo, then places the grid.
void BM_DeckLoadWithoutCache(benchmark::State& state) { load(state, false, false); }
// A library track with its tempo whose cache entry is gone: waveform and grid at once.
void BM_DeckLoadWithTempoWithoutCache(benchmark::State& state) { load(state, false, true); }
void BM_DeckLoadFromCache(benchmark::State& state) { load(state, true, true); }

}  // namespace
}  // namespace marovelle

BENCHMARK(marovelle::BM_DeckLoadWithoutCache)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(marovelle::BM_DeckLoadWithTempoWithoutCache)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(marovelle::BM_DeckLoadFromCache)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv) {
    QTemporaryDir home;
    marovelle::bench::isolateHome(home);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    marovelle::Fixture f;
    marovelle::fixture = &f;
    if (f.ffmpeg.isEmpty() || !f.prepare()) {
        std::fprintf(stderr, "ffmpeg is needed to make and decode the material\n");
        return 1;
    }
    std::printf("A %.0f s MP3 (320 kbit/s, %.0f BPM) onto a deck, median of %d loads, beside one bare ffmpeg "
                "decode of it (%.0f ms).\n",
                marovelle::kSeconds, marovelle::kBPM, marovelle::kRuns, f.decodeMs);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
