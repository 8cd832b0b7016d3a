// Start of the real application object with a 50,000-track data folder: from the process's
// start to the main window's first frame, offscreen. Each iteration starts a fresh process of
// this program ("--start"), which builds the application as the program does, opens the main
// window and prints when its first frame is swapped; the time runs in this process from the
// child's start to that line, so the child's loading of libraries counts too.
//
// The child also says where its own time went: before the application object, building it
// (the library's load among it), loading the main window, and up to the first frame. A second
// run ("--start-page") turns the launch intro off, so the first frame is the library page itself,
// and says whether the page showed and how many tracks it listed.

#include <benchmark/benchmark.h>

#include "ChildStart.h"
#include "IsolatedHome.h"
#include "LibraryFolder.h"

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
#include "library/store/LibraryManager.h"
#include "ui/library/LibraryPageModel.h"

using namespace marovelle;

namespace {

constexpr int kTracks = 50000;
constexpr int kPlaylists = 120;

QString dataFolder;

// The child: the application object, its main window, and the first frame.
int startOnce(int argc, char** argv, bool withoutIntro) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Marovelle"));
    QGuiApplication::setApplicationName(QStringLiteral("Marovelle"));
    QSettings(QStringLiteral("Marovelle"), QStringLiteral("Marovelle")).setValue(QStringLiteral("showIntro"), !withoutIntro);
    const double beforeApp = double(sinceMain.nsecsElapsed()) / 1e6;
    std::optional<MarovelleApp> application;
    application.emplace();
    const double built = double(sinceMain.nsecsElapsed()) / 1e6;
    if (!application->openMainWindow())
        return 1;
    const double opened = double(sinceMain.nsecsElapsed()) / 1e6;
    QObject::connect(application->mainWindow(), &QQuickWindow::frameSwapped, &app, [&] {
        const double frame = double(sinceMain.nsecsElapsed()) / 1e6;
        auto* page = application->mainWindow()->findChild<QQuickItem*>(QStringLiteral("libraryPage"));
        std::printf("frame %.1f %.1f %.1f %.1f %zu %d %d\n", beforeApp, built - beforeApp, opened - built,
                    frame - opened, application->manager().jobs().size(), page && page->isVisible() ? 1 : 0,
                    int(application->libraryPage().visibleCount()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, Qt::SingleShotConnection);
    application->mainWindow()->show();
    const int status = QGuiApplication::exec();
    application.reset();
    return status;
}

// state.range(0): 1 without the intro, the first frame then being the library page's.
void BM_StartToFirstFrame(benchmark::State& state) {
    const bool withoutIntro = state.range(0) == 1;
    double beforeApp = 0, build = 0, window = 0, toFrame = 0;
    size_t tracks = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto run = bench::startChild(dataFolder, withoutIntro ? QStringLiteral("--start-page") : QStringLiteral("--start"));
        if (!run || run->figures.size() != 8 || run->figures[0] != "frame" || (withoutIntro && run->figures[6] != "1")) {
            state.SkipWithError(withoutIntro ? "no frame of the library page" : "no first frame");
            break;
        }
        const QList<QByteArray>& figures = run->figures;
        const double elapsed = run->seconds;
        state.SetIterationTime(elapsed);
        beforeApp += figures[1].toDouble();
        build += figures[2].toDouble();
        window += figures[3].toDouble();
        toFrame += figures[4].toDouble();
        tracks = figures[5].toULongLong();
        rows = figures[7].toInt();
    }
    const double n = double(state.iterations());
    state.counters["before_app_ms"] = beforeApp / n;
    state.counters["app_object_ms"] = build / n;
    state.counters["main_window_ms"] = window / n;
    state.counters["to_frame_ms"] = toFrame / n;
    state.counters["tracks"] = double(tracks);
    state.counters["visible_tracks"] = rows;
}

}  // namespace

BENCHMARK(BM_StartToFirstFrame)->ArgName("without_intro")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) {
    // The children inherit this run's own home and data folder.
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0)
        return startOnce(argc, argv, false);
    if (argc == 2 && std::strcmp(argv[1], "--start-page") == 0)
        return startOnce(argc, argv, true);
    QTemporaryDir home;
    bench::isolateHome(home);
    dataFolder = qEnvironmentVariable("MAROVELLE_DATA_DIR");
    QDir().mkpath(dataFolder);
    QCoreApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bench::LibraryFolder library = bench::LibraryFolder::write(dataFolder, kTracks, kPlaylists);
    std::printf("data folder: %d tracks, %d playlists, library.json %.1f MB\n", kTracks, kPlaylists,
                double(library.bytes) / 1e6);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
