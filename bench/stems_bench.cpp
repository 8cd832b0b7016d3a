// Loading a 6-minute four-stem track from the stem cache (read, SHA-256, sample check and
// waveform) and the stem waveform build alone, 44.1 kHz.

#include "IsolatedHome.h"
#include "audio/stems/StemAudio.h"
#include "library/model/Coding.h"
#include "platform/crypto/Sha256.h"
#include "platform/work/MachineMemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace marovelle;

namespace {

constexpr double rate = 44100;
constexpr qint64 frames = qint64(6 * 60 * rate);

std::vector<float> music() {
    std::vector<float> s(size_t(frames) * 8);
    for (qint64 f = 0; f < frames; ++f)
        for (int c = 0; c < 8; ++c)
            s[size_t(f * 8 + c)] = float(0.5 * std::sin(double(f) * (0.01 + 0.003 * c)));
    return s;
}

struct CachedSet {
    QTemporaryDir home;
    QString folder = home.filePath(QStringLiteral("set"));
    CachedSet() {
        bench::isolateHome(home);
        const std::vector<float> samples = music();
        const QByteArray bytes(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
        QDir().mkpath(folder);
        QFile f32(QDir(folder).filePath(QStringLiteral("stems.f32")));
        f32.open(QIODevice::WriteOnly);
        f32.write(bytes);
        StemAudio::Metadata m;
        m.sampleRate = rate;
        m.frames = frames;
        m.order = StemAudio::partOrder();
        m.sha256 = Sha256::hex(*Sha256::hash(bytes));
        QFile json(QDir(folder).filePath(QStringLiteral("audio.json")));
        json.open(QIODevice::WriteOnly);
        json.write(compactJson(m.toJson()));
    }
};

void BM_StemCacheRead6Minutes(benchmark::State& state) {
    static CachedSet set;
    for (auto _ : state) {
        auto loaded = StemAudio::load(set.folder, frames, rate, physicalMemoryBytes());
        if (!loaded)
            state.SkipWithError(loaded.error().message.toUtf8().constData());
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(state.iterations() * frames * StemAudio::bytesPerFrame);
}
BENCHMARK(BM_StemCacheRead6Minutes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StemWaveformBuild6Minutes(benchmark::State& state) {
    static const std::vector<float> samples = music();
    for (auto _ : state)
        benchmark::DoNotOptimize(StemWaveforms::compute(samples.data(), frames, rate));
    state.SetBytesProcessed(state.iterations() * frames * StemAudio::bytesPerFrame);
}
BENCHMARK(BM_StemWaveformBuild6Minutes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
