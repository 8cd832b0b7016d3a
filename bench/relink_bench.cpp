// Relink search over a generated folder tree of 50,000 small files.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "library/maintenance/LibraryRelink.h"

using namespace marovelle;

namespace {

constexpr int folders = 500;
constexpr int filesPerFolder = 100;

// Built once: 500 artist folders of 100 files, nine in ten of them audio.
const QString& tree() {
    static QTemporaryDir dir;
    static const bool made = [] {
        static const char* extensions[] = {"mp3", "flac", "m4a", "wav", "mp3", "aiff", "mp3", "ogg", "opus", "txt"};
        for (int f = 0; f < folders; ++f) {
            const QString folder = dir.filePath(QStringLiteral("Artist %1/Album %2").arg(f).arg(f % 7));
            QDir().mkpath(folder);
            for (int i = 0; i < filesPerFolder; ++i) {
                QFile file(QStringLiteral("%1/%2 - Track Title %3.%4")
                               .arg(folder)
                               .arg(i + 1, 2, 10, QLatin1Char('0'))
                               .arg(f * filesPerFolder + i)
                               .arg(QLatin1StringView(extensions[i % 10])));
                if (file.open(QIODevice::WriteOnly))
                    file.write("x");
            }
        }
        return true;
    }();
    (void)made;
    static const QString path = QDir::cleanPath(dir.path());
    return path;
}

std::vector<RelinkTrack> missingTracks(int count) {
    std::vector<RelinkTrack> tracks;
    for (int k = 0; k < count; ++k) {
        const int n = k * (folders * filesPerFolder / count);
        const int f = n / filesPerFolder, i = n % filesPerFolder;
        Job j = Job::make(QString(), QStringLiteral("Track Title %1").arg(n));
        j.state = Job::State::done;
        j.outputPath = QStringLiteral("/Users/me/Music/Artist %1/Album %2/%3 - Track Title %4.mp3")
                           .arg(f)
                           .arg(f % 7)
                           .arg(i + 1, 2, 10, QLatin1Char('0'))
                           .arg(n);
        j.fileMissing = true;
        tracks.push_back(RelinkTrack::fromJob(j));
    }
    return tracks;
}

void BM_RelinkScan(benchmark::State& state) {
    const QString& root = tree();
    LibraryRelink::StopFlag stop;
    size_t found = 0;
    for (auto _ : state) {
        const auto candidates = LibraryRelink::scan(root, LibraryRelink::scanLimit, stop, {});
        found = candidates.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["files"] = double(found);
}
BENCHMARK(BM_RelinkScan)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RelinkDraft(benchmark::State& state) {
    LibraryRelink::StopFlag stop;
    const auto candidates = LibraryRelink::scan(tree(), LibraryRelink::scanLimit, stop, {});
    const auto tracks = missingTracks(int(state.range(0)));
    for (auto _ : state) {
        const RelinkDraft draft = LibraryRelink::draft(tracks, candidates, {});
        benchmark::DoNotOptimize(draft.items.size());
    }
}
BENCHMARK(BM_RelinkDraft)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
