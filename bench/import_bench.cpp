// Import of generated 4-minute tracks at the default concurrency (three at a time), per track
// beside the ffmpeg work that the import cannot do without, run three at a time as well: one
// decode of each file; for the OGG files, which the import converts, the decode with the MP3
// encode in the import's own encoder settings.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "audio/engine/companions/MusicalKey.h"
#include "library/analysis/FfmpegEncodePass.h"
#include "library/import/ImportPipeline.h"
#include "library/import/ProcessStreamer.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"

namespace marovelle {
namespace {

constexpr int kTracks = 20;
constexpr int kSeconds = 240;
constexpr int kConcurrent = 3;  // the import's default maxConcurrent

struct Fixture {
    QTemporaryDir root;
    QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    std::vector<QString> files;

    bool run(const QStringList& arguments) const {
        QProcess p;
        p.start(ffmpeg, arguments);
        return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Music-like: a beat and a chord whose level changes, silence at both ends; each track
    // its own tempo so no two are the same audio.
    bool make(const QString& extension, const QStringList& codec) {
        files.clear();
        const QString folder = QDir(root.path()).filePath(QStringLiteral("sources-") + extension);
        QDir().mkpath(folder);
        for (int i = 0; i < kTracks; ++i) {
            const double bpm = 110 + i;
            const QString expression =
                QStringLiteral("(0.25*sin(2*PI*220*t)+0.2*sin(2*PI*277.2*t)+0.15*sin(2*PI*329.6*t))"
                               "*(0.6+0.4*sin(2*PI*0.05*t))"
                               "+0.5*sin(2*PI*60*t)*exp(-20*mod(t\\,%1))")
                    .arg(60.0 / bpm, 0, 'f', 6);
            const QString file = QDir(folder).filePath(QStringLiteral("Track %1.%2").arg(i + 1).arg(extension));
            QStringList a{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("aevalsrc=(%1)*between(t\\,1\\,%2)|(%1)*between(t\\,1\\,%2):d=%3:s=44100")
                              .arg(expression)
                              .arg(kSeconds - 1)
                              .arg(kSeconds)};
            if (!run(a + codec + QStringList{file}))
                return false;
            files.push_back(file);
        }
        return true;
    }

    // Wall time per track of one ffmpeg run per file, kConcurrent at a time; `output` gives
    // the arguments after the input (the encode, or a decode to nothing).
    std::optional<double> anchorMs(const std::function<QStringList(int)>& output) const {
        QEventLoop loop;
        int next = 0, running = 0;
        bool failed = false;
        std::vector<std::unique_ptr<QProcess>> processes;
        std::function<void()> startNext = [&] {
            while (running < kConcurrent && next < int(files.size())) {
                auto& p = processes.emplace_back(std::make_unique<QProcess>());
                QObject::connect(p.get(), &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
                    failed = failed || code != 0 || status != QProcess::NormalExit;
                    --running;
                    if (running == 0 && next == int(files.size()))
                        loop.quit();
                    else
                        startNext();
                });
                p->start(ffmpeg, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                             QStringLiteral("-y"), QStringLiteral("-i"), files[std::size_t(next)]} +
                                     output(next));
                ++next;
                ++running;
            }
        };
        QElapsedTimer clock;
        clock.start();
        startNext();
        loop.exec();
        if (failed)
            return std::nullopt;
        return double(clock.nsecsElapsed()) / 1e6 / double(files.size());
    }
};

Fixture* fixture = nullptr;

bool waitIdle(LibraryManager& store) {
    QDeadlineTimer deadline(3600 * 1000);
    while (!deadline.hasExpired()) {
        bool open = false;
        for (const Job& j : store.jobs())
            open = open || store.isInFlight(j.id) || j.state.kind == Job::State::queued ||
                   j.state.kind == Job::State::resolving || j.state.kind == Job::State::downloading ||
                   j.state.kind == Job::State::converting;
        if (!open)
            return true;
        // Sleep until something happens (at most 10 ms), so the bench itself takes no core.
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        QObject::connect(&store, &LibraryManager::jobsChanged, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return false;
}

// `converted`: the import turns these files into MP3, so the anchor encodes them too.
void importAll(benchmark::State& state, const QString& extension, const QStringList& codec, bool converted) {
    if (!fixture->make(extension, codec)) {
        state.SkipWithError("could not generate the tracks");
        return;
    }
    const QString anchorFolder = QDir(fixture->root.path()).filePath(QStringLiteral("anchor-") + extension);
    QDir().mkpath(anchorFolder);
    const QStringList encoder = codecArguments(AudioFormat::mp3, AppSettings().processingOptions().quality);
    const std::optional<double> anchorMs = fixture->anchorMs([&](int i) {
        if (converted)
            return QStringList{QStringLiteral("-map"), QStringLiteral("0:a:0")} + encoder +
                   QStringList{QDir(anchorFolder).filePath(QStringLiteral("%1.mp3").arg(i))};
        return QStringList{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
    });
    if (!anchorMs) {
        state.SkipWithError("the ffmpeg anchor failed");
        return;
    }
    double perTrackMs = 0;
    for (auto _ : state) {
        const QString music = QDir(fixture->root.path()).filePath(QStringLiteral("Musik-") + extension);
        QDir(music).removeRecursively();
        AppSettings settings;
        settings.setDestination(QUrl::fromLocalFile(music));
        settings.setMaxConcurrent(kConcurrent);
        settings.setFormat(AudioFormat::mp3);
        LibraryManager::Options options;
        options.libraryPath = QDir(fixture->root.path()).filePath(QStringLiteral("library-") + extension + QStringLiteral(".json"));
        QFile::remove(*options.libraryPath);
        LibraryManager store(settings, std::move(options));
        ImportPipeline::Services services;
        services.detectKey = [](const QString& ffmpeg, const QString& file, std::shared_ptr<ProcessStreamer> runner) {
            return MusicalKey::detect(ffmpeg, file, std::move(runner)).then([](std::optional<MusicalKey> key) {
                return key ? std::optional<int>(key->raw) : std::nullopt;
            });
        };
        ImportPipeline pipeline(store, settings, std::move(services));

        QElapsedTimer clock;
        clock.start();
        store.importFiles(fixture->files, false);
        if (!waitIdle(store)) {
            state.SkipWithError("the import did not finish");
            return;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        perTrackMs = seconds * 1000 / kTracks;
        int done = 0;
        for (const Job& j : store.jobs())
            done += j.state.kind == Job::State::done && j.analysis ? 1 : 0;
        state.counters["tracks_done"] = done;
    }
    state.counters["import_ms_per_track"] = perTrackMs;
    state.counters["ffmpeg_ms_per_track"] = *anchorMs;
    state.counters["ratio"] = perTrackMs / *anchorMs;
}

void BM_ImportMp3(benchmark::State& state) {
    importAll(state, QStringLiteral("mp3"), {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                             QStringLiteral("320k")}, false);
}

void BM_ImportFlac(benchmark::State& state) {
    importAll(state, QStringLiteral("flac"), {}, false);
}

void BM_ImportOggConverted(benchmark::State& state) {
    importAll(state, QStringLiteral("ogg"), {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}, true);
}

}  // namespace
}  // namespace marovelle

BENCHMARK(marovelle::BM_ImportMp3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(marovelle::BM_ImportFlac)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(marovelle::BM_ImportOggConverted)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv) {
    // Settings and data of this run stay in a folder of its own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("MAROVELLE_DATA_DIR", (home.path() + QStringLiteral("/data/Marovelle")).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    marovelle::Fixture f;
    marovelle::fixture = &f;
    if (f.ffmpeg.isEmpty()) {
        std::fprintf(stderr, "ffmpeg is needed\n");
        return 1;
    }
    std::printf("%d tracks of %d s, wall time per track, %d at a time on both sides.\n"
                "import: importFiles until every job is done (measure, tempo, key, copy; OGG also converted to MP3).\n"
                "ffmpeg: MP3, FLAC: ffmpeg -i F -f null -;  OGG: ffmpeg -i F <the import's MP3 encoder settings> F.mp3\n",
                marovelle::kTracks, marovelle::kSeconds, marovelle::kConcurrent);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    marovelle::fixture = nullptr;
    return 0;
}
