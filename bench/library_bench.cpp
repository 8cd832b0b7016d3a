// Reading and writing a large "library.json": 50,000 prepared tracks and some playlists,
// beside Debian's own Python (/usr/bin/python3) loading the same file with json.load.
//
// Whole process against whole process first: one fresh run each that reads the file and
// decodes it (ours: this program run as `library_bench --load FILE`), on all cores and held to
// one core, with the load timed inside the run and the run's peak memory (VmHWM). Then the
// in-process timings, where Python's json.load is timed inside one interpreter, so that its
// start-up is left out as ours is.

#include <benchmark/benchmark.h>

#include "LibraryGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "ProcessFigures.h"

#include "library/model/Coding.h"
#include "library/model/LibrarySnapshot.h"

using namespace marovelle;

namespace {

constexpr int kTracks = 50000;
constexpr int kPlaylists = 120;

using bench::LibraryGenerator;

const QString kPython = QStringLiteral("/usr/bin/python3");

// Loads with json.load in a fresh interpreter; prints the load's ms and the peak MiB.
const char kPythonLoad[] =
    "import json, sys, time\n"
    "t = time.perf_counter()\n"
    "data = json.load(open(sys.argv[1]))\n"
    "ms = (time.perf_counter() - t) * 1000\n"
    "peak = next(l for l in open('/proc/self/status') if l.startswith('VmHWM:')).split()[1]\n"
    "print(ms, int(peak) / 1024)\n";

// This program's counterpart of kPythonLoad: read, parse and decode; prints the same two figures.
int loadOnce(const char* path) {
    QElapsedTimer clock;
    clock.start();
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // The store's own read: decoded piece by piece, the bytes dropped once parsed.
    const auto snapshot = LibrarySnapshot::fromDocument(file.readAll());
    if (!snapshot)
        return 1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%f %f\n", ms, bench::peakMiB());
    return snapshot->jobs.size() == std::size_t(kTracks) ? 0 : 1;
}

struct WholeRun {
    bool ok = false;
    double wallMs = 0, loadMs = 0, peakMiB = 0;
};

// Best of five fresh runs (wall and load time each at its best; the highest peak).
WholeRun wholeRuns(const QString& program, const QStringList& arguments, std::optional<int> core) {
    WholeRun best;
    for (int round = 0; round < 5; ++round) {
        const bench::ChildRun run = bench::runChild(program, arguments, core);
        const QList<QByteArray> figures = run.output.trimmed().split(' ');
        if (!run.ok || figures.size() != 2) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), run.errors.constData());
            return {};
        }
        const WholeRun now{true, run.wallSeconds * 1000, figures[0].toDouble(), figures[1].toDouble()};
        best = round == 0 ? now
                          : WholeRun{true, std::min(best.wallMs, now.wallMs), std::min(best.loadMs, now.loadMs),
                                     std::max(best.peakMiB, now.peakMiB)};
    }
    return best;
}

void printWholeProcessTable(const QString& path) {
    const int core = bench::oneCore();
    std::printf("\nWhole process: a fresh run that loads library.json and ends; best of 5.\n"
                "wall: start to end of the process; load: reading and decoding, timed inside; peak: VmHWM.\n"
                "%-38s %29s  %29s\n%-38s %9s %9s %9s  %9s %9s %9s\n",
                "", "all cores", qPrintable(QStringLiteral("one core (taskset -c %1)").arg(core)), "", "wall ms",
                "load ms", "peak MiB", "wall ms", "load ms", "peak MiB");
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
    } loaders[] = {{"ours (fromDocument)", bench::thisProgram(), {QStringLiteral("--load"), path}},
                   {"python3 json.load (/usr/bin/python3)", kPython, {QStringLiteral("-c"), QString::fromLatin1(kPythonLoad), path}}};
    for (const auto& loader : loaders) {
        std::printf("%-38s", loader.name);
        for (const std::optional<int> pinned : {std::optional<int>(), std::optional<int>(core)}) {
            const WholeRun r = wholeRuns(loader.program, loader.arguments, pinned);
            std::printf(pinned ? "  " : " ");
            if (r.ok)
                std::printf("%9.0f %9.0f %9.0f", r.wallMs, r.loadMs, r.peakMiB);
            else
                std::printf("%29s", "failed");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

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
        p.start(kPython, {QStringLiteral("-c"), QString::fromLatin1(script), path});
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
        auto s = LibrarySnapshot::fromDocument(fixture->bytes);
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
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0)
        return loadOnce(argv[2]);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture f;
    fixture = &f;
    std::printf("library.json: %d tracks, %d playlists, %.1f MB\n", kTracks, kPlaylists, double(f.bytes.size()) / 1e6);
    printWholeProcessTable(f.path);
    if (f.pythonBestMs >= 0)
        std::printf("\nIn process: python3 json.load, 7 rounds in one interpreter: best %.1f ms, median %.1f ms "
                    "(beside BM_DecodeLibrary)\n",
                    f.pythonBestMs, f.pythonMedianMs);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
