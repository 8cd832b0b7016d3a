// Accuracy report of the tempo estimate, the beat grid and the key detection on generated
// tracks, beside `aubio tempo` on the same files. A plain report, not a timing loop:
// each track is analysed once, the way an import analyses it (ffmpeg decode included), and once
// the way the deck analysis after an import does (in-process decode into the deck's track audio,
// waveform at 100 points per second with the tempo estimate fed from the same samples).
//
//   accuracy_bench [folder]   (the tracks are written there; a temporary folder otherwise)
//
// A hit is a tempo within 0.5 BPM, a key found exactly or as its relative key.

#include "../tests/library/analysis/ClickTrack.h"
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
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const auto u32 = [&file](quint32 v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&file](quint16 v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const quint32 bytes = quint32(samples.size() * 2);
    file.write("RIFF");
    u32(36 + bytes);
    file.write("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(fileRate);
    u32(fileRate * 2);
    u16(2);
    u16(16);
    file.write("data");
    u32(bytes);
    std::vector<qint16> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = qint16(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    file.write(reinterpret_cast<const char*>(pcm.data()), qint64(pcm.size() * 2));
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

    const auto hit = [](std::optional<double> found, double bpm) { return found && std::abs(*found - bpm) <= 0.5; };
    int oursHits = 0, deckHits = 0, gridHits = 0, aubioHits = 0;
    double oursTime = 0, deckTime = 0, gridTime = 0, aubioTime = 0;
    std::printf("%-16s %8s %8s %8s %8s   (ms: import, deck, grid, aubio)\n", "track", "import", "deck", "grid",
                "aubio");
    for (const TempoCase& c : cases) {
        const QString path = folder + QStringLiteral("/tempo-%1.wav").arg(c.name).replace(' ', '-');
        writeWav(path, c.track.render());

        QElapsedTimer timer;
        timer.start();
        const auto ours = fileTempo(*ffmpeg, path, ProcessStreamer::create(work)).result();
        const double oursMs = timer.nsecsElapsed() / 1e6;

        timer.restart();
        const auto deck = deckTempo(path);
        const double deckMs = timer.nsecsElapsed() / 1e6;

        timer.restart();
        const std::vector<float> full = decode(*ffmpeg, path, fileRate);
        const std::span<const float> channels[] = {full};
        const auto grid = BeatGrid::detectInChannels(std::min<std::int64_t>(std::int64_t(full.size()), fileRate * 150),
                                                     channels, fileRate, ours.value_or(120));
        const double gridMs = timer.nsecsElapsed() / 1e6;
        const std::optional<double> gridBpm = grid ? std::optional<double>(grid->result.bpm) : std::nullopt;

        std::optional<double> theirs;
        double aubioMs = 0;
        if (aubio) {
            timer.restart();
            theirs = aubioTempo(*aubio, path);
            aubioMs = timer.nsecsElapsed() / 1e6;
        }
        oursHits += hit(ours, c.track.bpm);
        deckHits += hit(deck, c.track.bpm);
        gridHits += hit(gridBpm, c.track.bpm);
        aubioHits += hit(theirs, c.track.bpm);
        oursTime += oursMs;
        deckTime += deckMs;
        gridTime += gridMs;
        aubioTime += aubioMs;
        std::printf("%-16s %8.2f %8.2f %8.2f %8.2f   (%.0f, %.0f, %.0f, %.0f)\n", qPrintable(c.name),
                    ours.value_or(0), deck.value_or(0), gridBpm.value_or(0), theirs.value_or(0), oursMs, deckMs,
                    gridMs, aubioMs);
    }
    const double n = double(cases.size());
    std::printf("\ntempo hit rate (±0.5 BPM) over %d tracks: import %.0f %%, deck %.0f %%, grid %.0f %%, aubio %s\n",
                int(n), 100 * oursHits / n, 100 * deckHits / n, 100 * gridHits / n,
                aubio ? qPrintable(QString::asprintf("%.0f %%", 100 * aubioHits / n)) : "not installed");
    std::printf("time per track: import %.0f ms (ffmpeg decode + estimate), deck %.1f ms (in-process decode + "
                "waveform + estimate), grid %.0f ms (decode + grid), aubio %.0f ms\n",
                oursTime / n, deckTime / n, gridTime / n, aubioTime / n);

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
