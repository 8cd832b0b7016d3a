// The library store itself with a 50,000-track "library.json" whose files are present: loading
// (decode, applying the snapshot, counters), a full save, the peak memory of both, and what
// one changed track costs the main thread: the change handling (counters, the analysis pass
// walking the library) and the save's hand-over of an immutable snapshot. The encode and the
// write run on the save queue; BM_EncodeOnly shows what the main thread is spared.
//
// Peak memory is the process's VmHWM, so it is read in a fresh run of this program
// ("--measure-memory <library.json>") that only loads and saves.

#include <benchmark/benchmark.h>

#include "IsolatedHome.h"
#include "LibraryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

#include "library/model/Coding.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"

using namespace marovelle;

namespace {

constexpr int kTracks = 50000;
constexpr int kPlaylists = 120;

// A memory figure of this process in MiB from /proc/self/status: "VmHWM" (peak resident) or
// "VmRSS" (resident now).
double statusMiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

double peakMiB() {
    return statusMiB("VmHWM");
}

std::unique_ptr<LibraryManager> openStore(AppSettings& settings, BackgroundWork& work, const QString& path) {
    LibraryManager::Options options;
    options.libraryPath = path;
    // The analysis pass runs on every change, as in the application; it finds nothing to
    // start in a fully analysed library, which makes it walk every track.
    options.automaticallyStart = true;
    auto store = std::make_unique<LibraryManager>(settings, work, std::move(options));
    store->analysisTools().findFFmpeg = [] { return std::optional<QString>(QStringLiteral("/usr/bin/ffmpeg")); };
    return store;
}

// Runs the event loop until the save queue reports the next write.
bool waitForSave(LibraryManager& store) {
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&store, &LibraryManager::librarySaved, &loop, [&](bool written) {
        ok = written;
        loop.quit();
    });
    loop.exec();
    return ok;
}

bool saveAndWait(LibraryManager& store) {
    store.saveLibrary(false);
    return waitForSave(store);
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;
    double encodeMs = 0;
    QString memoryReport;

    Fixture() {
        const bench::LibraryFolder library = bench::LibraryFolder::write(dir.path(), kTracks, kPlaylists);
        path = library.path;
        bytes = library.bytes;
        encodeMs = library.encodeMs;

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-memory"), path});
        if (child.waitForFinished(600000) && child.exitCode() == 0)
            memoryReport = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        else
            memoryReport = QStringLiteral("memory run failed: ") + QString::fromUtf8(child.readAllStandardError());
    }
};

Fixture* fixture = nullptr;

void BM_StoreLoad(benchmark::State& state) {
    AppSettings settings;
    BackgroundWork work;
    for (auto _ : state) {
        auto store = openStore(settings, work, fixture->path);
        if (store->jobs().size() != size_t(kTracks)) {
            state.SkipWithError("library not loaded");
            break;
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_StoreSave(benchmark::State& state) {
    AppSettings settings;
    BackgroundWork work;
    auto store = openStore(settings, work, fixture->path);
    for (auto _ : state) {
        if (!saveAndWait(*store)) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

// The main thread's share of one changed track: the change itself (counters, the analysis
// pass, the debounce restart), then the save's hand-over when the debounce fires. With the
// argument 1 the library feed is attached as in the application: it also gets the playable
// tracks after each change.
void BM_OneTrackChangeMainThread(benchmark::State& state) {
    AppSettings settings;
    BackgroundWork work;
    auto store = openStore(settings, work, fixture->path);
    LibraryFeed feed;
    if (state.range(0) == 1)
        feed.attach(*store);
    const QUuid id = store->jobs()[size_t(kTracks / 2)].id;
    int rating = 1;
    double changeNs = 0, handOverNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        rating = rating % 6 + 1;
        timer.start();
        store->setRating(id, rating);
        const qint64 change = timer.nsecsElapsed();
        timer.start();
        store->saveLibrary(false);
        const qint64 handOver = timer.nsecsElapsed();
        state.SetIterationTime(double(change + handOver) / 1e9);
        changeNs += double(change);
        handOverNs += double(handOver);
        state.PauseTiming();
        waitForSave(*store);  // the background write is not the main thread's
        state.ResumeTiming();
    }
    state.counters["change_ms"] = changeNs / 1e6 / double(state.iterations());
    state.counters["handover_ms"] = handOverNs / 1e6 / double(state.iterations());
    state.counters["full_encode_ms"] = fixture->encodeMs;
}

// The two walks over the library inside the change handling, each on its own: the counters
// (argument 0) and the analysis pass (argument 1).
void BM_ChangeHandlingWalk(benchmark::State& state) {
    AppSettings settings;
    BackgroundWork work;
    auto store = openStore(settings, work, fixture->path);
    for (auto _ : state) {
        if (state.range(0) == 0)
            store->refreshCounts();
        else
            store->continueAnalysis();
    }
}

// The part of the hand-over that grows with the library: the copy of the track list.
void BM_CopyTrackList(benchmark::State& state) {
    AppSettings settings;
    BackgroundWork work;
    auto store = openStore(settings, work, fixture->path);
    for (auto _ : state) {
        std::vector<Job> copy = store->jobs().toVector();
        benchmark::DoNotOptimize(copy.data());
        state.PauseTiming();
        copy.clear();
        state.ResumeTiming();
    }
}

// For comparison: what a re-encode of the whole library would cost the main thread.
void BM_EncodeOnly(benchmark::State& state) {
    AppSettings settings;
    BackgroundWork work;
    auto store = openStore(settings, work, fixture->path);
    LibrarySnapshot snapshot;
    snapshot.jobs = store->jobs();
    snapshot.playlists = store->playlists();
    for (auto _ : state) {
        QByteArray out = compactJson(snapshot.toJson());
        benchmark::DoNotOptimize(out.data());
    }
}

// The child run: baseline, after the load, after a synchronous save; one line of figures.
int measureMemory(const QString& path) {
    const double baseline = peakMiB();
    AppSettings settings;
    BackgroundWork work;
    QElapsedTimer timer;
    timer.start();
    auto store = openStore(settings, work, path);
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    const double afterLoad = peakMiB();
    // What stays once the load is done: the decoded tracks, playlists and the store's indexes.
    const double heldAfterLoad = statusMiB("VmRSS");
    timer.start();
    const bool saved = saveAndWait(*store);
    const double saveMs = double(timer.nsecsElapsed()) / 1e6;
    const double afterSave = peakMiB();
    std::printf("tracks %zu; load %.0f ms, save %.0f ms%s; VmHWM baseline %.1f MiB, after load %.1f MiB, "
                "after save %.1f MiB; held after load %.1f MiB (file %.1f MiB)\n",
                store->jobs().size(), loadMs, saveMs, saved ? "" : " (FAILED)", baseline, afterLoad, afterSave,
                heldAfterLoad, double(QFileInfo(path).size()) / 1048576.0);
    return saved ? 0 : 1;
}

}  // namespace

BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OneTrackChangeMainThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ChangeHandlingWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_CopyTrackList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    QTemporaryDir home;
    bench::isolateHome(home);
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--measure-memory") == 0)
        return measureMemory(QString::fromLocal8Bit(argv[2]));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture f;
    fixture = &f;
    std::printf("library.json: %d tracks, %d playlists, %.1f MB; full encode once %.0f ms\n", kTracks, kPlaylists,
                double(f.bytes) / 1e6, f.encodeMs);
    std::printf("fresh process: %s\n", qPrintable(f.memoryReport));
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
