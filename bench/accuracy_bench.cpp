// Accuracy report of the tempo estimate, the beat grid and the key detection on generated
// tracks, beside aubio on the same files (`aubio tempo`, and `aubiotrack` whose beats give a
// tempo). A plain report, not a timing loop: each track is analysed once the way an import
// analyses it (ffmpeg decode to 22,050 Hz mono included), and once the way the deck analysis
// after an import does (in-process decode into the deck's track audio, waveform at 100 points
// per second with the tempo estimate fed from the same samples, then the grid with that
// estimate as its hint). aubio's figures include its own decode too.
//
// aubio's figures are whole processes; beside them stands the import's pass as a whole process
// of its own too (this program run as `accuracy_bench --tempo FILE`), start-up included.
//
// The tempo tracks come in classes: drums, tones with a pulse and no drums (among them the
// import benchmark's own tracks), sustained chords over a soft beat, swing, half-time, sparse
// intros, and material without a pulse, where the right answer is no tempo.
//
//   accuracy_bench [folder]   (the tracks are written there; a temporary folder otherwise)
//
// A hit is a tempo within 0.5 BPM (for material without a pulse: no tempo); an octave error is
// twice or half the tempo (within 1 %); a key is a hit when found exactly or as its relative key.

#include "../tests/library/analysis/ClickTrack.h"
#include "../tests/library/analysis/TempoMaterial.h"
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
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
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

std::optional<double> tempoInOwnProcess(const QString& path) {
    const bench::ChildRun run = bench::runChild(bench::thisProgram(), {QStringLiteral("--tempo"), path});
    const QByteArray text = run.output.trimmed();
    return run.ok && !text.isEmpty() ? std::optional<double>(text.toDouble()) : std::nullopt;
}

std::optional<double> aubioTempo(const QString& aubio, const QString& path) {
    QProcess p;
    p.start(aubio, {"tempo", path});
    p.waitForFinished(-1);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (line.endsWith(QLatin1String(" bpm")))
            return line.section(' ', 0, 0).toDouble();
    return std::nullopt;
}

// The tempo of aubiotrack's beats: their mean spacing once the tracker has settled (the first
// ten beats left out).
std::optional<double> aubioTrackTempo(const QString& aubiotrack, const QString& path) {
    QProcess p;
    p.start(aubiotrack, {"-i", path});
    p.waitForFinished(-1);
    std::vector<double> beats;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        beats.push_back(line.toDouble());
    constexpr size_t settle = 10;
    if (beats.size() < settle + 8)
        return std::nullopt;
    return 60.0 * double(beats.size() - 1 - settle) / (beats.back() - beats[settle]);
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

struct TempoCase {
    QString material;
    QString name;
    double bpm = 0;  // 0: no pulse, no tempo is right
    std::function<std::vector<float>()> render;
};

constexpr double trackSeconds = 60;

std::vector<TempoCase> tempoCases() {
    using Kind = test::TempoMaterial::Kind;
    std::vector<TempoCase> cases;
    const auto drums = [&](const QString& material, const QString& name, double bpm, auto&& adjust) {
        test::ClickTrack t;
        t.bpm = bpm;
        t.seconds = trackSeconds;
        t.sampleRate = fileRate;
        adjust(t);
        cases.push_back({material, QStringLiteral("%1 %2").arg(name).arg(bpm), bpm, [t] { return t.render(); }});
    };
    const auto tones = [&](const QString& material, const QString& name, Kind kind, double bpm) {
        const test::TempoMaterial m{.kind = kind, .bpm = bpm, .sampleRate = fileRate, .seconds = trackSeconds};
        cases.push_back({material, bpm > 0 ? QStringLiteral("%1 %2").arg(name).arg(bpm) : name, m.hasPulse() ? bpm : 0,
                         [m] { return m.render(); }});
    };
    for (int bpm = 70; bpm <= 180; bpm += 10)
        drums(QStringLiteral("drums"), QStringLiteral("drums"), bpm, [](test::ClickTrack&) {});
    // The import benchmark's tracks first, then the same at other tempos, then plucked notes alone.
    for (const int bpm : {110, 114, 118, 122, 126, 129, 85, 98, 140, 174})
        tones(QStringLiteral("tones with a pulse"), QStringLiteral("thump"), Kind::thumpUnderChord, bpm);
    for (const int bpm : {90, 105, 124, 135, 160})
        tones(QStringLiteral("tones with a pulse"), QStringLiteral("pluck"), Kind::pluckedTones, bpm);
    for (const int bpm : {75, 92, 108, 120, 128, 138, 150, 174})
        tones(QStringLiteral("chords over a beat"), QStringLiteral("chords"), Kind::chordOverBeat, bpm);
    for (const int bpm : {90, 110, 128})
        drums(QStringLiteral("swing"), QStringLiteral("swung drums"), bpm, [](test::ClickTrack& t) { t.swing = 2.0 / 3.0; });
    for (const int bpm : {86, 98, 114, 126})
        tones(QStringLiteral("swing"), QStringLiteral("swung bass"), Kind::swungBass, bpm);
    for (const int bpm : {140, 150, 160, 170})
        drums(QStringLiteral("half-time"), QStringLiteral("half-time"), bpm, [](test::ClickTrack& t) { t.halfTime = true; });
    for (const int bpm : {96, 112, 122, 128, 140, 172})
        tones(QStringLiteral("sparse intro"), QStringLiteral("sparse"), Kind::sparseIntro, bpm);
    const std::pair<QString, Kind> silent[] = {{QStringLiteral("sine 440 Hz"), Kind::pureTone},
                                               {QStringLiteral("sine 60 Hz"), Kind::lowTone},
                                               {QStringLiteral("white noise"), Kind::whiteNoise},
                                               {QStringLiteral("held chord"), Kind::heldChord},
                                               {QStringLiteral("swelling pad"), Kind::swellingPad}};
    for (const auto& [name, kind] : silent)
        tones(QStringLiteral("no pulse"), name, kind, 0);
    return cases;
}

enum class Outcome { hit, octave, miss };

Outcome judge(std::optional<double> found, double bpm) {
    if (bpm == 0)
        return found ? Outcome::miss : Outcome::hit;
    if (!found)
        return Outcome::miss;
    if (std::abs(*found - bpm) <= 0.5)
        return Outcome::hit;
    if (std::abs(*found / (2.0 * bpm) - 1.0) <= 0.01 || std::abs(*found / (0.5 * bpm) - 1.0) <= 0.01)
        return Outcome::octave;
    return Outcome::miss;
}

// One way of reading a tempo: its outcomes per material class and its time.
struct Reader {
    explicit Reader(const char* n) : name(n) {}

    const char* name;
    struct Tally {
        int tracks = 0, hits = 0, octaves = 0;
    };
    std::map<QString, Tally> classes;
    Tally total;
    double milliseconds = 0;
    bool present = true;

    void add(const QString& material, Outcome outcome, double ms) {
        for (Tally* t : {&classes[material], &total}) {
            ++t->tracks;
            t->hits += outcome == Outcome::hit;
            t->octaves += outcome == Outcome::octave;
        }
        milliseconds += ms;
    }
};

QString tallyText(const Reader::Tally& t) {
    return QStringLiteral("%1/%2 (%3 oct)").arg(t.hits).arg(t.tracks).arg(t.octaves);
}

QString bpmText(std::optional<double> bpm) { return bpm ? QString::number(*bpm, 'f', 2) : QStringLiteral("-"); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--tempo") == 0)
        return tempoOnce(argc, argv);
    QCoreApplication app(argc, argv);
    BackgroundWork work;
    const auto ffmpeg = findExecutable(QStringLiteral("ffmpeg"));
    const auto aubio = findExecutable(QStringLiteral("aubio"));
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

    const auto aubiotrack = findExecutable(QStringLiteral("aubiotrack"));
    Reader import("import"), process("import process"), deck("deck"), grid("deck grid"), aubioReader("aubio tempo"),
        trackReader("aubiotrack");
    aubioReader.present = aubio.has_value();
    trackReader.present = aubiotrack.has_value();
    Reader* const readers[] = {&import, &process, &deck, &grid, &aubioReader, &trackReader};

    std::printf("%-20s %7s | %8s %8s %8s %8s %8s   (ms: import, import process, deck, grid, aubio tempo, aubiotrack)\n",
                "track", "bpm", "import", "deck", "grid", "aubio", "aubiotr");
    QString material;
    for (const TempoCase& c : tempoCases()) {
        if (c.material != material) {
            material = c.material;
            std::printf("-- %s\n", qPrintable(material));
        }
        const QString path = folder + QStringLiteral("/tempo-%1.wav").arg(c.name).replace(' ', '-');
        writeWav(path, c.render());
        QElapsedTimer timer;
        const auto measured = [&timer](auto&& read) {
            timer.restart();
            std::optional<double> found = read();
            return std::pair{found, timer.nsecsElapsed() / 1e6};
        };

        const auto [ours, oursMs] = measured([&] { return fileTempo(*ffmpeg, path, ProcessStreamer::create(work)).result(); });
        const auto [alone, aloneMs] = measured([&] { return tempoInOwnProcess(path); });
        // The deck analysis: one decode for waveform, estimate and grid.
        std::shared_ptr<TrackAudio> audio;
        const auto [onDeck, deckMs] = measured([&]() -> std::optional<double> {
            auto opened = TrackAudio::open(path);
            if (!opened)
                return std::nullopt;
            (*opened)->decode();
            audio = std::move(*opened);
            return audio->makeWaveform(100, true).estimatedBPM;
        });
        const auto [gridBpm, gridMs] = measured([&]() -> std::optional<double> {
            if (!audio || !onDeck)
                return std::nullopt;
            const auto found = audio->detectBeatGrid(*onDeck);
            return found ? std::optional<double>(found->bpm) : std::nullopt;
        });
        const auto [theirs, aubioMs] = measured([&]() -> std::optional<double> {
            return aubio ? aubioTempo(*aubio, path) : std::nullopt;
        });
        const auto [tracked, trackMs] = measured([&]() -> std::optional<double> {
            return aubiotrack ? aubioTrackTempo(*aubiotrack, path) : std::nullopt;
        });

        import.add(c.material, judge(ours, c.bpm), oursMs);
        process.add(c.material, judge(alone, c.bpm), aloneMs);
        deck.add(c.material, judge(onDeck, c.bpm), deckMs);
        grid.add(c.material, judge(gridBpm, c.bpm), gridMs);
        aubioReader.add(c.material, judge(theirs, c.bpm), aubioMs);
        trackReader.add(c.material, judge(tracked, c.bpm), trackMs);
        std::printf("%-20s %7s | %8s %8s %8s %8s %8s   (%.0f, %.0f, %.0f, %.0f, %.0f, %.0f)\n", qPrintable(c.name),
                    c.bpm > 0 ? qPrintable(QString::number(c.bpm)) : "none", qPrintable(bpmText(ours)),
                    qPrintable(bpmText(onDeck)), qPrintable(bpmText(gridBpm)), qPrintable(bpmText(theirs)),
                    qPrintable(bpmText(tracked)), oursMs, aloneMs, deckMs, gridMs, aubioMs, trackMs);
        std::fflush(stdout);
    }

    std::printf("\ntempo hits (within 0.5 BPM; no pulse: no tempo) and octave errors, per class of %.0f s tracks:\n",
                trackSeconds);
    std::printf("%-20s", "class");
    for (const Reader* r : readers)
        std::printf(" %16s", r->name);
    std::printf("\n");
    for (const auto& [name, tally] : import.classes) {
        std::printf("%-20s", qPrintable(name));
        for (const Reader* r : readers)
            std::printf(" %16s", r->present ? qPrintable(tallyText(r->classes.at(name))) : "not installed");
        std::printf("\n");
    }
    std::printf("%-20s", "all");
    for (const Reader* r : readers)
        std::printf(" %16s", r->present ? qPrintable(tallyText(r->total)) : "not installed");
    std::printf("\n%-20s", "ms per track");
    for (const Reader* r : readers)
        std::printf(" %16.0f", r->milliseconds / std::max(r->total.tracks, 1));
    std::printf("\n(import: ffmpeg decode + estimate; import process: the same as a whole process of its own; deck: "
                "in-process decode + waveform + estimate; deck grid: the grid alone, hinted by the deck's estimate; "
                "aubio tempo, aubiotrack: whole processes)\n\n");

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
