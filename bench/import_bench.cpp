// Import of generated 4-minute tracks at the default concurrency, per track beside one bare
// ffmpeg decode of the same file.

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
#include <memory>

#include "audio/engine/companions/MusicalKey.h"
#include "library/import/ImportPipeline.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {
namespace {

constexpr int kTracks = 20;
constexpr int kSeconds = 240;

struct Fixture {
    QTemporaryDir root;
    QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    std::vector<QString> files;
    double bareDecodeMs = 0;  // mean of one decode per file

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
        QElapsedTimer clock;
        clock.start();
        for (const QString& file : files)
            run({QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                 QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        bareDecodeMs = double(clock.elapsed()) / kTracks;
        return true;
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

void importAll(benchmark::State& state, const QString& extension, const QStringList& codec) {
    if (!fixture->make(extension, codec)) {
        state.SkipWithError("could not generate the tracks");
        return;
    }
    double perTrackMs = 0;
    for (auto _ : state) {
        const QString music = QDir(fixture->root.path()).filePath(QStringLiteral("Musik-") + extension);
        QDir(music).removeRecursively();
        AppSettings settings;
        settings.setDestination(QUrl::fromLocalFile(music));
        settings.setMaxConcurrent(3);  // the default
        settings.setFormat(AudioFormat::mp3);
        LibraryManager::Options options;
        options.libraryPath = QDir(fixture->root.path()).filePath(QStringLiteral("library-") + extension + QStringLiteral(".json"));
        QFile::remove(*options.libraryPath);
        BackgroundWork work;
        LibraryManager store(settings, work, std::move(options));
        ImportPipeline::Services services;
        services.detectKey = [](const QString& ffmpeg, const QString& file, std::shared_ptr<ProcessStreamer> runner) {
            return MusicalKey::detect(ffmpeg, file, std::move(runner)).then([](std::optional<MusicalKey> key) {
                return key ? std::optional<int>(key->raw) : std::nullopt;
            });
        };
        ImportPipeline pipeline(store.importQueue(), store, settings, work, std::move(services));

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
    state.counters["bare_decode_ms_per_track"] = fixture->bareDecodeMs;
    state.counters["ratio"] = perTrackMs / fixture->bareDecodeMs;
}

void BM_ImportMp3(benchmark::State& state) {
    importAll(state, QStringLiteral("mp3"), {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                             QStringLiteral("320k")});
}

void BM_ImportFlac(benchmark::State& state) {
    importAll(state, QStringLiteral("flac"), {});
}

void BM_ImportOggConverted(benchmark::State& state) {
    importAll(state, QStringLiteral("ogg"), {QStringLiteral("-c:a"), QStringLiteral("libvorbis")});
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
    std::printf("%d tracks of %d s, maxConcurrent 3; bare decode: ffmpeg -i F -f null -\n", marovelle::kTracks,
                marovelle::kSeconds);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    marovelle::fixture = nullptr;
    return 0;
}
