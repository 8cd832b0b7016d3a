// The library page. Start: from the process's start to the first frame of the main window
// showing the library page over a 50,000-track data folder, offscreen and without the intro
// (each iteration a fresh child process of this program, "--start"). Search: a search over a
// 100,000-track library applied to the page's visible list and handed to its track table,
// as one keystroke's pause ends; the texts alternate so that every step computes afresh.

#include <benchmark/benchmark.h>

#include "ChildStart.h"
#include "IsolatedHome.h"
#include "LibraryFolder.h"
#include "LibraryGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/MarovelleApp.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "ui/library/LibraryPageModel.h"
#include "ui/library/LibraryVisibleTracks.h"

using namespace marovelle;

namespace {

constexpr int kStartTracks = 50'000;
constexpr int kSearchTracks = 100'000;

QString dataFolder;

int startOnce(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Marovelle"));
    QGuiApplication::setApplicationName(QStringLiteral("Marovelle"));
    // The page itself, not the intro over it.
    QSettings(QStringLiteral("Marovelle"), QStringLiteral("Marovelle")).setValue(QStringLiteral("showIntro"), false);
    std::optional<MarovelleApp> application;
    application.emplace();
    if (!application->openMainWindow())
        return 1;
    QObject::connect(application->mainWindow(), &QQuickWindow::frameSwapped, &app, [&] {
        const double frame = double(sinceMain.nsecsElapsed()) / 1e6;
        auto* page = application->mainWindow()->findChild<QQuickItem*>(QStringLiteral("libraryPage"));
        std::printf("frame %.1f %d %d\n", frame, page && page->isVisible() ? 1 : 0,
                    int(application->libraryPage().visibleCount()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, Qt::SingleShotConnection);
    application->mainWindow()->show();
    const int status = QGuiApplication::exec();
    application.reset();
    return status;
}

void BM_StartToLibraryPageFrame(benchmark::State& state) {
    double inChild = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto run = bench::startChild(dataFolder);
        if (!run || run->figures.size() != 4 || run->figures[0] != "frame" || run->figures[2] != "1") {
            state.SkipWithError("no frame of the library page");
            break;
        }
        const QList<QByteArray>& figures = run->figures;
        const double elapsed = run->seconds;
        state.SetIterationTime(elapsed);
        inChild += figures[1].toDouble();
        rows = figures[3].toInt();
    }
    state.counters["in_child_ms"] = inChild / double(state.iterations());
    state.counters["visible_tracks"] = rows;
}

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
BENCHMARK(BM_StartToLibraryPageFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchAppliedToTheVisibleList)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0)
        return startOnce(argc, argv);
    QTemporaryDir home;
    bench::isolateHome(home);
    dataFolder = qEnvironmentVariable("MAROVELLE_DATA_DIR");
    QDir().mkpath(dataFolder);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::LibraryFolder::write(dataFolder, kStartTracks, 120);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
