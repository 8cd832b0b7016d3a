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

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "../tests/library/analysis/TempoMaterial.h"
#include "IsolatedHome.h"
#include "audio/engine/companions/MusicalKey.h"
#include "library/analysis/FfmpegEncodePass.h"
#include "library/import/ImportPipeline.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {
namespace {

constexpr int kTracks = 20;
constexpr int kSeconds = 240;
constexpr int kConcurrent = 3;  // the import's default maxConcurrent

struct Fixture {
    QTemporaryDir root;
    QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    std::vector<QString> files;

    // Runs ffmpeg `count` times, `concurrent` at a time, with the arguments (after the common
    // ones) and the standard input that the functions give for each run; the wall time in ms,
    // or nothing when a run failed.
    std::optional<double> runAll(int count, int concurrent, const std::function<QStringList(int)>& arguments,
                                 const std::function<QByteArray(int)>& input = {}) const {
        QEventLoop loop;
        int next = 0, running = 0;
        bool failed = false;
        std::vector<std::unique_ptr<QProcess>> processes;
        std::function<void()> startNext = [&] {
            while (running < concurrent && next < count) {
                auto& p = processes.emplace_back(std::make_unique<QProcess>());
                QObject::connect(p.get(), &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
                    failed = failed || code != 0 || status != QProcess::NormalExit;
                    --running;
                    if (running == 0 && next == count)
                        loop.quit();
                    else
                        startNext();
                });
                p->start(ffmpeg, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                             QStringLiteral("-y")} +
                                     arguments(next));
                if (input) {
                    p->write(input(next));
                    p->closeWriteChannel();
                }
                ++next;
                ++running;
            }
        };
        QElapsedTimer clock;
        clock.start();
        startNext();
        if (count > 0)
            loop.exec();
        if (failed)
            return std::nullopt;
        return double(clock.nsecsElapsed()) / 1e6;
    }

    // Music-like: a beat and a chord whose level changes, silence at both ends; each track
    // its own tempo so no two are the same audio. 44.1 kHz stereo float samples.
    static QByteArray music(double bpm) {
        const test::TempoMaterial material{.kind = test::TempoMaterial::Kind::thumpUnderChord, .bpm = bpm,
                                           .sampleRate = 44100, .seconds = kSeconds};
        std::vector<float> mono = material.render();
        std::fill(mono.end() - 44100, mono.end(), 0.0f);  // the last second
        QByteArray bytes(qsizetype(mono.size() * 2 * sizeof(float)), Qt::Uninitialized);
        auto* out = reinterpret_cast<float*>(bytes.data());
        for (std::size_t i = 0; i < mono.size(); ++i)
            out[2 * i] = out[2 * i + 1] = mono[i];
        return bytes;
    }

    bool make(const QString& extension, const QStringList& codec) {
        files.clear();
        const QString folder = QDir(root.path()).filePath(QStringLiteral("sources-") + extension);
        QDir().mkpath(folder);
        for (int i = 0; i < kTracks; ++i)
            files.push_back(QDir(folder).filePath(QStringLiteral("Track %1.%2").arg(i + 1).arg(extension)));
        const auto made = runAll(
            kTracks, 4,
            [&](int i) {
                return QStringList{QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-ar"),
                                   QStringLiteral("44100"), QStringLiteral("-ac"), QStringLiteral("2"),
                                   QStringLiteral("-i"), QStringLiteral("-")} +
                       codec + QStringList{files[std::size_t(i)]};
            },
            [](int i) { return music(110 + i); });
        return made.has_value();
    }

    // Wall time per track of one ffmpeg run per file, kConcurrent at a time, as the import runs
    // its tracks; `output` gives the arguments after the input (an encode, or a decode to nothing).
    std::optional<double> anchorMs(const std::function<QStringList(int)>& output) const {
        const auto ms = runAll(int(files.size()), kConcurrent, [&](int i) {
            return QStringList{QStringLiteral("-i"), files[std::size_t(i)]} + output(i);
        });
        return ms ? std::optional<double>(*ms / double(files.size())) : std::nullopt;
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
        for (const Job& j : store.jobs()) {
            done += j.state.kind == Job::State::done && j.analysis ? 1 : 0;
            if (j.state.kind != Job::State::done || !j.analysis)
                std::fprintf(stderr, "%s: %s %s\n", qPrintable(j.title), qPrintable(j.state.label()),
                             qPrintable(j.state.message));
        }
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
    QTemporaryDir home;
    marovelle::bench::isolateHome(home);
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
