// Reading and writing a large "library.json": 50,000 prepared tracks and some playlists.
// Beside our figures stands Python's json.load of the same file, timed inside Python so
// that the interpreter's start-up is left out.

#include <benchmark/benchmark.h>

#include "LibraryGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

#include "library/model/Coding.h"
#include "library/model/LibrarySnapshot.h"

using namespace marovelle;

namespace {

constexpr int kTracks = 50000;
constexpr int kPlaylists = 120;

using bench::LibraryGenerator;

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    LibrarySnapshot snapshot;
    double pythonBestMs = -1;
    double pythonMedianMs = -1;

    Fixture() {
        snapshot = LibraryGenerator(20240501).snapshot(kTracks, kPlaylists);
        bytes = compactJson(snapshot.toJson());
        path = QDir(dir.path()).filePath(QStringLiteral("library.json"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        f.close();
        runPython();
    }

    void runPython() {
        static const char script[] =
            "import json, statistics, sys, time\n"
            "times = []\n"
            "for _ in range(7):\n"
            "    t = time.perf_counter()\n"
            "    json.load(open(sys.argv[1]))\n"
            "    times.append(time.perf_counter() - t)\n"
            "print(min(times) * 1000, statistics.median(times) * 1000)\n";
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            std::fprintf(stderr, "python3 reference not available: %s\n", p.readAllStandardError().constData());
            return;
        }
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() == 2) {
            pythonBestMs = parts[0].toDouble();
            pythonMedianMs = parts[1].toDouble();
        }
    }
};

Fixture* fixture = nullptr;

void BM_DecodeLibrary(benchmark::State& state) {
    for (auto _ : state) {
        auto s = decodeDocument<LibrarySnapshot>(fixture->bytes);
        if (!s) {
            state.SkipWithError(qPrintable(s.error().description()));
            break;
        }
        benchmark::DoNotOptimize(s->jobs.size());
    }
    state.SetBytesProcessed(state.iterations() * fixture->bytes.size());
    state.counters["python_ms"] = fixture->pythonBestMs;
}

// The two halves of the decode, to see where its time goes.
void BM_ParseLibraryJson(benchmark::State& state) {
    for (auto _ : state) {
        auto v = parseJson(fixture->bytes);
        benchmark::DoNotOptimize(v);
    }
}
void BM_RecordsFromParsedJson(benchmark::State& state) {
    const QJsonValue v = *parseJson(fixture->bytes);
    for (auto _ : state) {
        auto s = decode<LibrarySnapshot>(v);
        benchmark::DoNotOptimize(s->jobs.size());
    }
}

void BM_EncodeLibrary(benchmark::State& state) {
    for (auto _ : state) {
        QByteArray out = compactJson(fixture->snapshot.toJson());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * fixture->bytes.size());
}

}  // namespace

// Wall time: the coders use all cores.
BENCHMARK(BM_DecodeLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_EncodeLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ParseLibraryJson)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordsFromParsedJson)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture f;
    fixture = &f;
    std::printf("library.json: %d tracks, %d playlists, %.1f MB\n", kTracks, kPlaylists, double(f.bytes.size()) / 1e6);
    if (f.pythonBestMs >= 0)
        std::printf("python3 json.load: best %.1f ms, median %.1f ms\n", f.pythonBestMs, f.pythonMedianMs);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
