// Accuracy report of the tempo estimate, the beat grid and the key detection on generated
// tracks, beside aubio on the same files: its command `aubio tempo` (Python) and its C tool
// `aubiotrack` (beats, reduced to a tempo as `aubio tempo` does: the mean of 60 / interval). A plain report, not a timing
// loop: each track is analysed once, the way an import analyses it (an ffmpeg decode, the
// estimate in this process), once the same way in a fresh process of its own (this program run
// as `accuracy_bench --tempo FILE`, whole process against aubio's whole processes), and once the
// way the deck analysis after an import does (in-process decode into the deck's track audio,
// waveform at 100 points per second with the tempo estimate fed from the same samples).
//
//   accuracy_bench [folder]   (the tracks are written there; a temporary folder otherwise)
//
// A hit is a tempo within 0.5 BPM, a key found exactly or as its relative key.

#include "../tests/library/analysis/ClickTrack.h"
#include "ProcessFigures.h"
#include "WavFile.h"
#include "audio/core/TrackAudio.h"
#include "audio/engine/companions/MusicalKey.h"
#include "library/analysis/BeatGrid.h"
#include "library/analysis/FfmpegAnalysisPass.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/process/ToolDiscovery.h"
#include "platform/work/BackgroundWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

using namespace marovelle;

namespace {

constexpr int fileRate = 44100;

void writeWav(const QString& path, const std::vector<float>& samples) {
    if (!bench::writeWav(path, bench::WavAudio{fileRate, 1, samples}))
        qFatal("cannot write %s", qPrintable(path));
}

// Mono floats of a file at `rate`, as the deck would see them.
std::vector<float> decode(const QString& ffmpeg, const QString& path, int rate) {
    QProcess p;
    p.start(ffmpeg, {"-nostdin", "-v", "error", "-i", path, "-ac", "1", "-ar", QString::number(rate), "-f", "f32le", "-"});
    p.waitForFinished(-1);
    const QByteArray bytes = p.readAllStandardOutput();
    std::vector<float> samples(size_t(bytes.size()) / 4);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 4);
    return samples;
}

struct Timed {
    std::optional<double> bpm;
    double ms = 0;
};

Timed aubioTempo(const QString& aubio, const QString& path) {
    const bench::ChildRun run = bench::runChild(aubio, {QStringLiteral("tempo"), path});
    Timed t{std::nullopt, run.wallSeconds * 1000};
    for (const QString& line : QString::fromUtf8(run.output).split('\n', Qt::SkipEmptyParts))
        if (line.endsWith(QLatin1String(" bpm")))
            t.bpm = line.section(' ', 0, 0).toDouble();
    return t;
}

// aubiotrack prints one beat time (seconds) a line. The median interval would snap to its hop
// size; the mean tempo over the intervals is what `aubio tempo` reports from the same beats.
Timed aubiotrackTempo(const QString& aubiotrack, const QString& path) {
    const bench::ChildRun run = bench::runChild(aubiotrack, {QStringLiteral("-i"), path});
    Timed t{std::nullopt, run.wallSeconds * 1000};
    std::vector<double> beats;
    for (const QString& line : QString::fromUtf8(run.output).split('\n', Qt::SkipEmptyParts))
        beats.push_back(line.toDouble());
    double sum = 0;
    int intervals = 0;
    for (size_t i = 1; i < beats.size(); ++i) {
        if (beats[i] > beats[i - 1]) {
            sum += 60.0 / (beats[i] - beats[i - 1]);
            ++intervals;
        }
    }
    if (intervals > 0)
        t.bpm = sum / intervals;
    return t;
}

// The import's tempo pass as a process of its own: prints the estimate, or nothing.
int tempoOnce(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    BackgroundWork work;
    const auto ffmpeg = findExecutable(QStringLiteral("ffmpeg"));
    if (!ffmpeg)
        return 1;
    if (const auto bpm = fileTempo(*ffmpeg, QString::fromLocal8Bit(argv[2]), ProcessStreamer::create(work)).result())
        std::printf("%f\n", *bpm);
    return 0;
}

Timed ourTempoProcess(const QString& path) {
    const bench::ChildRun run = bench::runChild(bench::thisProgram(), {QStringLiteral("--tempo"), path});
    const QByteArray text = run.output.trimmed();
    return {run.ok && !text.isEmpty() ? std::optional<double>(text.toDouble()) : std::nullopt, run.wallSeconds * 1000};
}

// A chord progression in a key: I-IV-V-I (major) or i-iv-V-i (minor), 2 s per chord, bass and
// triad of soft additive tones, three rounds.
std::vector<float> progression(int key) {
    const bool minor = key >= 12;
    const int tonic = key % 12;
    struct Chord {
        int root;     // semitones above the tonic
        bool minorThird;
    };
    const Chord chords[] = {{0, minor}, {5, minor}, {7, false}, {0, minor}};
    const double chordSeconds = 2.0;
    std::vector<float> out;
    for (int round = 0; round < 3; ++round) {
        for (const Chord& c : chords) {
            const size_t n = size_t(chordSeconds * fileRate);
            const int root = 48 + (tonic + c.root) % 12;  // MIDI, octave 3
            const int notes[] = {root - 12, root, root + (c.minorThird ? 3 : 4), root + 7, root + 12};
            for (size_t i = 0; i < n; ++i) {
                const double t = double(i) / fileRate;
                const double envelope = std::min(1.0, t / 0.02) * std::exp(-t * 0.8);
                double v = 0;
                for (const int note : notes) {
                    const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
                    for (int h = 1; h <= 4; ++h)
                        v += std::sin(2 * std::numbers::pi * f * h * t) / (h * h);
                }
                out.push_back(float(0.08 * envelope * v));
            }
        }
    }
    return out;
}

int relativeOf(int key) { return key < 12 ? 12 + (key + 9) % 12 : (key - 12 + 3) % 12; }

// The deck path: decode in process, then waveform and tempo from the decoded audio.
std::optional<double> deckTempo(const QString& path) {
    auto audio = TrackAudio::open(path);
    if (!audio)
        return std::nullopt;
    (*audio)->decode();
    return (*audio)->makeWaveform(100, true).estimatedBPM;
}

struct TempoCase {
    QString name;
    test::ClickTrack track;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--tempo") == 0)
        return tempoOnce(argc, argv);
    QCoreApplication app(argc, argv);
    BackgroundWork work;
    const auto ffmpeg = findExecutable(QStringLiteral("ffmpeg"));
    const auto aubio = findExecutable(QStringLiteral("aubio"));
    const auto aubiotrack = findExecutable(QStringLiteral("aubiotrack"));
    if (!ffmpeg) {
        std::fprintf(stderr, "ffmpeg is needed (scripts/setup installs it)\n");
        return 1;
    }
    QTemporaryDir scratch;
    // Options meant for the Google Benchmark programs (scripts/bench passes them to all) are skipped.
    QString folder = scratch.path();
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            folder = QString::fromLocal8Bit(argv[i]);
    QDir().mkpath(folder);

    std::vector<TempoCase> cases;
    for (int bpm = 70; bpm <= 180; bpm += 5) {
        test::ClickTrack t;
        t.bpm = bpm;
        t.seconds = 30;
        t.sampleRate = fileRate;
        cases.push_back({QStringLiteral("drums %1").arg(bpm), t});
    }
    for (const int bpm : {90, 110, 128}) {
        test::ClickTrack t;
        t.bpm = bpm;
        t.seconds = 30;
        t.swing = 2.0 / 3.0;
        cases.push_back({QStringLiteral("swing %1").arg(bpm), t});
    }
    for (const int bpm : {140, 150, 170}) {
        test::ClickTrack t;
        t.bpm = bpm;
        t.seconds = 30;
        t.halfTime = true;
        cases.push_back({QStringLiteral("half-time %1").arg(bpm), t});
    }

    // One column of the tempo table: an estimate per track and its time.
    struct Column {
        const char* name;
        bool available = true;
        int hits = 0;
        double ms = 0;
    };
    Column columns[] = {{"import"}, {"process"}, {"deck"}, {"grid"}, {"aubio"}, {"aubiotrack"}};
    enum { import, process, deck, grid, aubioTempoColumn, aubiotrackColumn };
    columns[aubioTempoColumn].available = bool(aubio);
    columns[aubiotrackColumn].available = bool(aubiotrack);
    std::printf("tempo in BPM, then ms per track:\n"
                "  import: ffmpeg decode + estimate in this process; process: the same as a fresh process of its own\n"
                "  deck: in-process decode + waveform + estimate; grid: ffmpeg decode + beat grid;\n"
                "  aubio: `aubio tempo` (Python); aubiotrack: its C tool, the same reduction of its beats; both whole processes\n");
    std::printf("%-14s", "track");
    for (const Column& c : columns)
        std::printf(" %10s", c.name);
    std::printf("   (ms: import, process, deck, grid, aubio, aubiotrack)\n");
    for (const TempoCase& c : cases) {
        const QString path = folder + QStringLiteral("/tempo-%1.wav").arg(c.name).replace(' ', '-');
        writeWav(path, c.track.render());
        Timed found[std::size(columns)];

        QElapsedTimer timer;
        timer.start();
        found[import].bpm = fileTempo(*ffmpeg, path, ProcessStreamer::create(work)).result();
        found[import].ms = timer.nsecsElapsed() / 1e6;

        found[process] = ourTempoProcess(path);

        timer.restart();
        found[deck].bpm = deckTempo(path);
        found[deck].ms = timer.nsecsElapsed() / 1e6;

        timer.restart();
        const std::vector<float> full = decode(*ffmpeg, path, fileRate);
        const std::span<const float> channels[] = {full};
        const auto beatGrid = BeatGrid::detectInChannels(
            std::min<std::int64_t>(std::int64_t(full.size()), fileRate * 150), channels, fileRate,
            found[import].bpm.value_or(120));
        found[grid].ms = timer.nsecsElapsed() / 1e6;
        if (beatGrid)
            found[grid].bpm = beatGrid->result.bpm;

        if (aubio)
            found[aubioTempoColumn] = aubioTempo(*aubio, path);
        if (aubiotrack)
            found[aubiotrackColumn] = aubiotrackTempo(*aubiotrack, path);

        std::printf("%-14s", qPrintable(c.name));
        QStringList times;
        for (std::size_t i = 0; i < std::size(columns); ++i) {
            const bool hit = found[i].bpm && std::abs(*found[i].bpm - c.track.bpm) <= 0.5;
            columns[i].hits += hit;
            columns[i].ms += found[i].ms;
            std::printf(" %9.2f%s", found[i].bpm.value_or(0), hit || !columns[i].available ? " " : "*");
            times << (columns[i].available ? QString::number(found[i].ms, 'f', 0) : QStringLiteral("-"));
        }
        std::printf("   (%s)\n", qPrintable(times.join(QStringLiteral(", "))));
    }
    const double n = double(cases.size());
    std::printf("\n%-28s %10s %14s\n", qPrintable(QStringLiteral("%1 tracks, * a miss").arg(cases.size())),
                "hit rate", "ms per track");
    for (const Column& c : columns) {
        if (c.available)
            std::printf("%-28s %8.0f %% %14.1f\n", c.name, 100 * c.hits / n, c.ms / n);
        else
            std::printf("%-28s   not installed (scripts/setup installs aubio-tools)\n", c.name);
    }

    int keyHits = 0, keyExact = 0;
    double keyTime = 0;
    for (int key = 0; key < 24; ++key) {
        const QString path = folder + QStringLiteral("/key-%1.wav").arg(key);
        writeWav(path, progression(key));
        QElapsedTimer timer;
        timer.start();
        const auto found = MusicalKey::detect(*ffmpeg, path, ProcessStreamer::create(work)).result();
        keyTime += timer.nsecsElapsed() / 1e6;
        const bool exact = found && found->raw == key;
        keyExact += exact;
        keyHits += exact || (found && found->raw == relativeOf(key));
        std::printf("key %-3s -> %-3s\n", qPrintable(MusicalKey{key}.camelot()),
                    found ? qPrintable(found->camelot()) : "-");
    }
    std::printf("\nkey hit rate over 24 progressions: %.0f %% exact or relative (%.0f %% exact), %.0f ms per track\n",
                100 * keyHits / 24.0, 100 * keyExact / 24.0, keyTime / 24);
    return 0;
}
