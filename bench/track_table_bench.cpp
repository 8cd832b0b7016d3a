// The track table at 100,000 tracks, offscreen with the software renderer:
// - scrolling by one page per frame for 600 frames, each frame the events that arrived
//   (covers handed over from the background), the scroll, polish, sync and render; median
//   and 95th percentile of the frame time (goal: p95 at most 16 ms);
// - the model taking 100,000 tracks at once into an empty list and as a new order under
//   the shown table (goal: at most 50 ms), and a pass that changes nothing. The tracks come
//   as the library hands them out: a list whose jobs are shared, not copied.
// Two thirds of the tracks have one of twelve local covers; none has an analysed waveform,
// so the list waveform strips stay empty.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "GeneratedCover.h"
#include "LibraryGenerator.h"
#include "library/playlists/TrackSort.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/Clock.h"
#include "ui/kit/ArtworkCache.h"
#include "ui/kit/KitModule.h"
#include "ui/kit/KitServices.h"
#include "ui/kit/tracktable/TrackListView.h"

namespace {

using namespace marovelle;

constexpr int kTracks = 100'000;
constexpr int kFrames = 600;

std::vector<Job> library(const QString& covers) {
    bench::LibraryGenerator generator(11);
    std::vector<Job> jobs;
    jobs.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        Job job = generator.track(i);
        job.thumbnailURL.reset();
        if (i % 3 != 2)
            job.thumbnailURL = QUrl::fromLocalFile(bench::generatedCover(covers, i % 12));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The same tracks in another order, sharing every job as a sorted library does.
JobList sorted(const JobList& jobs, TrackSort::Value key) {
    std::vector<JobList::Element> elements;
    elements.reserve(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
        elements.push_back(jobs.element(i));
    return JobList::fromElements(TrackSort::sort(std::move(elements), true, std::nullopt, std::nullopt, key));
}

TrackListView::Inputs inputs(JobList jobs) {
    TrackListView::Inputs in;
    in.jobs = std::move(jobs);
    in.actions = {TrackRowAction{QStringLiteral("a"), QStringLiteral("A"), std::nullopt, QColor(82, 168, 245),
                                 QStringLiteral("Auf Deck A laden"), {}},
                  TrackRowAction{QStringLiteral("b"), QStringLiteral("B"), std::nullopt, QColor(255, 143, 36),
                                 QStringLiteral("Auf Deck B laden"), {}}};
    in.sort = TrackSort::bpm;
    in.detailColumns = {TrackDetailColumn::album, TrackDetailColumn::genre, TrackDetailColumn::plays};
    return in;
}

double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// The main thread's processor time, which other programs on a busy machine do not stretch.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

struct Fixture {
    QTemporaryDir folder;
    std::unique_ptr<Clock> clock = Clock::system();
    BackgroundWork work;
    ArtworkCache artwork{work};
    KitServices services{*clock, work, artwork};
    QQmlEngine engine;
    JobList jobs;

    Fixture() {
        KitModule::prepare(engine);
        engine.rootContext()->setContextProperty(QLatin1String(KitServices::contextName), &services);
        jobs = sorted(JobList(library(folder.path())), TrackSort::bpm);
    }
    ~Fixture() { work.shutdown(); }

    // A window showing `list` in a track table, laid out and drawn once.
    std::unique_ptr<QQuickWindow> show(TrackListView& list, QQuickItem*& table) {
        auto window = std::make_unique<QQuickWindow>();
        window->resize(1180, 800);
        QQmlComponent component(&engine);
        component.setData(R"(
            import Marovelle.Kit
            import QtQuick
            Rectangle {
                property alias list: table.list
                color: Palette.windowBackground
                TrackTable { id: table; anchors.fill: parent }
            })",
                          QUrl(QStringLiteral("qrc:/bench/Table.qml")));
        auto* root = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("list"), QVariant::fromValue(&list)}}));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        root->setParent(window.get());
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(window->size()));
        window->show();
        table = root->findChild<QQuickItem*>(QStringLiteral("trackTable"));
        window->grabWindow();
        return window;
    }
};

Fixture* fixture = nullptr;

void BM_ScrollAPagePerFrame(benchmark::State& state) {
    for (auto _ : state) {
        TrackListView list;
        list.apply(inputs(fixture->jobs));
        QQuickItem* table = nullptr;
        auto window = fixture->show(list, table);
        std::vector<double> frames, cpu;
        frames.reserve(kFrames);
        cpu.reserve(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = cpuMs();
            QCoreApplication::processEvents();
            const double page = table->height();
            table->setProperty("contentY", table->property("contentY").toDouble() + page);
            window->grabWindow();
            frames.push_back(msSince(timer));
            cpu.push_back(cpuMs() - cpuStart);
        }
        state.counters["rows_passed"] = table->property("contentY").toDouble() / (list.rowHeight() + list.rowSpacing());
        state.counters["median_ms"] = percentile(frames, 0.5);
        state.counters["p95_ms"] = percentile(frames, 0.95);
        state.counters["max_ms"] = percentile(frames, 1.0);
        state.counters["cpu_median_ms"] = percentile(cpu, 0.5);
        state.counters["cpu_p95_ms"] = percentile(cpu, 0.95);
    }
}

// Every figure is the median of five runs.
void BM_ModelReset(benchmark::State& state) {
    const JobList byTitle = sorted(fixture->jobs, TrackSort::title);
    for (auto _ : state) {
        std::vector<double> empty, reorder, unchanged, firstFrame, emptyCpu, reorderCpu;
        for (int run = 0; run < 5; ++run) {
            TrackListView list;
            TrackListView::Inputs in = inputs(fixture->jobs);
            QElapsedTimer timer;
            timer.start();
            double cpuStart = cpuMs();
            list.apply(std::move(in));
            empty.push_back(msSince(timer));
            emptyCpu.push_back(cpuMs() - cpuStart);

            QQuickItem* table = nullptr;
            auto window = fixture->show(list, table);
            in = inputs(fixture->jobs);
            timer.restart();
            list.apply(std::move(in));
            unchanged.push_back(msSince(timer));

            in = inputs(byTitle);
            timer.restart();
            cpuStart = cpuMs();
            list.apply(std::move(in));
            reorder.push_back(msSince(timer));
            reorderCpu.push_back(cpuMs() - cpuStart);
            timer.restart();
            window->grabWindow();
            firstFrame.push_back(msSince(timer));
        }
        state.counters["into_empty_ms"] = percentile(empty, 0.5);
        state.counters["new_order_ms"] = percentile(reorder, 0.5);
        state.counters["into_empty_cpu_ms"] = percentile(emptyCpu, 0.5);
        state.counters["new_order_cpu_ms"] = percentile(reorderCpu, 0.5);
        state.counters["frame_after_ms"] = percentile(firstFrame, 0.5);
        state.counters["unchanged_ms"] = percentile(unchanged, 0.5);
    }
}

BENCHMARK(BM_ScrollAPagePerFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelReset)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Settings and caches of this run stay in a folder of their own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath(QStringLiteral("cache")).toUtf8());
    qputenv("MAROVELLE_DATA_DIR", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture f;
    fixture = &f;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
