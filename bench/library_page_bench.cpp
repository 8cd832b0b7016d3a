// The library page's search: a search over a 100,000-track library applied to the page's
// visible list and handed to its track table, as one keystroke's pause ends; the texts
// alternate so that every step computes afresh. Its start to the first frame is measured by
// app_start_bench (without_intro:1).

#include <benchmark/benchmark.h>

#include "IsolatedHome.h"
#include "LibraryGenerator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "ui/library/LibraryPageModel.h"
#include "ui/library/LibraryVisibleTracks.h"

using namespace marovelle;

namespace {

constexpr int kSearchTracks = 100'000;

void BM_SearchAppliedToTheVisibleList(benchmark::State& state) {
    QTemporaryDir dir;
    AppSettings settings;
    BackgroundWork work;
    ManualClock clock;
    LibraryManager::Options options;
    options.libraryPath = dir.filePath(QStringLiteral("library.json"));
    options.automaticallyStart = false;
    LibraryManager manager(settings, work, options);
    manager.setJobs(bench::LibraryGenerator(5).snapshot(kSearchTracks, 0).jobs);
    LibraryPageModel page({manager, clock, nullptr, nullptr, nullptr, {}}, {});
    page.setState({LibraryFilter::all, {}, TrackSort::added, false});
    const QString texts[] = {QStringLiteral("deep"), QStringLiteral("deep h"), QStringLiteral("bpm:120-128"),
                             QStringLiteral("night")};
    size_t step = 0;
    size_t shown = 0;
    for (auto _ : state) {
        page.setState({LibraryFilter::all, texts[step++ % std::size(texts)], TrackSort::added, false});
        shown += size_t(page.visibleCount());
    }
    state.counters["visible_tracks"] = double(shown) / double(state.iterations());
    work.shutdown();
}

// The same searches without the track table: the list alone.
void BM_SearchNarrowsAndSorts(benchmark::State& state) {
    const JobList jobs = bench::LibraryGenerator(5).snapshot(kSearchTracks, 0).jobs;
    const QString texts[] = {QStringLiteral("deep"), QStringLiteral("deep h"), QStringLiteral("bpm:120-128"),
                             QStringLiteral("night")};
    size_t step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            LibraryVisibleTracks::narrowAndSort(jobs, texts[step++ % std::size(texts)], TrackSort::added, false).size());
}

}  // namespace

BENCHMARK(BM_SearchNarrowsAndSorts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAppliedToTheVisibleList)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The store's settings go to a home of this run's own.
    QTemporaryDir home;
    bench::isolateHome(home);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
