// The deck's time stretcher in each economy level beside the `rubberband` command
// (rubberband-cli): its R2 engine (-2, the faster) and its R3 engine (-3, the finer), at tempo
// ratios 0.92, 0.98 and 1.08, 48 kHz stereo.
//
// Speed is whole process against whole process: the CPU time (user + system, all threads) of one
// run that reads a WAV file, stretches it and writes a WAV file. Ours is this program run as
//   stretch_bench --stretch full|coarse|natural TEMPO IN.wav OUT.wav
// Beside it stands our stretch alone, inside this process and fed from memory; no ratio is taken
// from that one.
//
// Quality is read from the files the same runs write, so a cheaper level cannot pass for a
// faster one: the energy outside the partials of a sustained four-note chord, and the onset
// error of a click track against the ideal stretched timeline (input time / tempo).

#include "../tests/library/analysis/ClickTrack.h"
#include "ProcessFigures.h"
#include "WavFile.h"
#include "audio/core/WSOLAStretcher.h"
#include "platform/process/ToolDiscovery.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

using namespace marovelle;
using bench::WavAudio;

namespace {

constexpr int rate = 48000;
constexpr double chordPartials[] = {220.0, 277.18, 329.63, 440.0};

WavAudio stereo(std::size_t frames) { return WavAudio{rate, 2, std::vector<float>(2 * frames)}; }

// Chords over a kick and hat pattern at 124 BPM: sustained tones and sharp onsets, both of which
// a stretcher has to handle.
WavAudio music(int seconds) {
    const std::size_t n = std::size_t(rate) * std::size_t(seconds);
    WavAudio s = stereo(n);
    const double beat = 60.0 / 124;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double inBeat = std::fmod(t, beat);
        const double inHalf = std::fmod(t + beat / 2, beat);
        const double kick = std::exp(-inBeat * 18) * std::sin(2 * std::numbers::pi * (50 + 80 * std::exp(-inBeat * 30)) * inBeat);
        const double hat = std::exp(-inHalf * 60) * std::sin(2 * std::numbers::pi * 7919 * t) * 0.2;
        double pad = 0;
        for (double f : chordPartials)
            pad += std::sin(2 * std::numbers::pi * f * t) * 0.08;
        s.samples[2 * i] = float(0.5 * kick + hat + pad);
        s.samples[2 * i + 1] = float(0.5 * kick + 0.8 * hat + pad * 0.9);
    }
    return s;
}

// The four partials alone, held.
WavAudio chord(int seconds) {
    const std::size_t n = std::size_t(rate) * std::size_t(seconds);
    WavAudio s = stereo(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0;
        for (double f : chordPartials)
            v += std::sin(2 * std::numbers::pi * f * double(i) / rate) * 0.15;
        s.samples[2 * i] = s.samples[2 * i + 1] = float(v);
    }
    return s;
}

test::ClickTrack clickTrack() {
    test::ClickTrack t;
    t.bpm = 120;
    t.seconds = 20;
    t.sampleRate = rate;
    t.hatLevel = 0;
    t.chords = false;
    t.crashLevel = 0;
    t.kickDecay = 0;  // the click alone
    return t;
}

WavAudio clicks() {
    const std::vector<float> mono = clickTrack().render();
    WavAudio s = stereo(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        s.samples[2 * i] = s.samples[2 * i + 1] = mono[i];
    return s;
}

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Stretches the whole signal; `cpuSeconds` gets this thread's CPU time for it.
WavAudio stretch(const WavAudio& in, double tempo, WSOLAStretcher::Economy economy, double& cpuSeconds) {
    WSOLAStretcher st(rate);
    st.ratio = tempo;
    st.economy = economy;
    std::vector<float> outL(4096), outR(4096);
    std::vector<double> outP(4096);
    WavAudio out{rate, 2, {}};
    out.samples.reserve(std::size_t(double(in.samples.size()) / tempo) + 8192);
    const std::size_t n = in.frames();
    std::size_t read = 0;
    const double start = threadSeconds();
    for (;;) {
        const int want = st.inputWanted();
        if (want > 0 && read < n) {
            const int count = int(std::min<std::size_t>(std::size_t(want), n - read));
            const auto at = std::size_t(st.inputCount);
            for (int i = 0; i < count; ++i) {
                st.inputL[at + std::size_t(i)] = in.at(read + std::size_t(i), 0);
                st.inputR[at + std::size_t(i)] = in.at(read + std::size_t(i), 1);
                st.inputPosition[at + std::size_t(i)] = double(read + std::size_t(i));
            }
            st.commitInput(count);
            read += std::size_t(count);
        }
        const bool made = st.produceSegment();
        const std::size_t drained = st.drain(outL, outR, outP);
        for (std::size_t i = 0; i < drained; ++i) {
            out.samples.push_back(outL[i]);
            out.samples.push_back(outR[i]);
        }
        if (!made && (read >= n || st.inputWanted() == 0) && st.outputStart == st.outputEnd)
            break;
    }
    cpuSeconds = threadSeconds() - start;
    return out;
}

struct Level {
    WSOLAStretcher::Economy economy;
    const char* name;
};
constexpr Level levels[] = {{WSOLAStretcher::Economy::full, "full"},
                            {WSOLAStretcher::Economy::coarse, "coarse"},
                            {WSOLAStretcher::Economy::natural, "natural"}};

// This program as a command-line stretcher, the counterpart of the rubberband command.
int stretchFile(const char* level, const char* tempoText, const char* inPath, const char* outPath) {
    const auto found = std::find_if(std::begin(levels), std::end(levels),
                                    [&](const Level& l) { return std::strcmp(l.name, level) == 0; });
    const double tempo = std::atof(tempoText);
    const auto in = bench::readWav(QString::fromLocal8Bit(inPath));
    if (found == std::end(levels) || !(tempo > 0) || !in || in->channels != 2 || in->rate != rate) {
        std::fprintf(stderr, "usage: stretch_bench --stretch full|coarse|natural TEMPO IN.wav OUT.wav (48 kHz stereo)\n");
        return 2;
    }
    double cpu = 0;
    return bench::writeWav(QString::fromLocal8Bit(outPath), stretch(*in, tempo, found->economy, cpu),
                           bench::WavSample::float32)
               ? 0
               : 1;
}

// Share of the energy lying more than 20 Hz from every partial, in dB. Blackman-Harris windows
// of 16384 frames, half overlapping, over all but the first and last second; the bins near the
// partials by direct DFT, the total by Parseval.
double outsidePartialsDb(const WavAudio& a) {
    constexpr int n = 16384;
    constexpr double band = 20;
    std::vector<double> window(n);
    for (int i = 0; i < n; ++i) {
        const double x = 2 * std::numbers::pi * i / (n - 1);
        window[std::size_t(i)] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    }
    const double binHz = double(a.rate) / n;
    double inside = 0, total = 0;
    std::vector<double> x(n);
    for (std::size_t from = std::size_t(a.rate); from + n + std::size_t(a.rate) <= a.frames(); from += n / 2) {
        for (int channel = 0; channel < a.channels; ++channel) {
            double energy = 0;
            for (std::size_t i = 0; i < n; ++i) {
                x[i] = a.at(from + i, channel) * window[i];
                energy += x[i] * x[i];
            }
            total += n * energy;  // all n bins
            for (const double f : chordPartials) {
                for (int k = int(std::ceil((f - band) / binHz)); k <= int(std::floor((f + band) / binHz)); ++k) {
                    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * k / n);
                    std::complex<double> turn = 1, sum = 0;
                    for (std::size_t i = 0; i < n; ++i) {
                        sum += x[i] * turn;
                        turn *= step;
                    }
                    inside += 2 * std::norm(sum);  // the bin and its mirror
                }
            }
        }
    }
    return total > 0 ? 10 * std::log10(std::max(total - inside, 1e-30) / total) : 0;
}

// Where the level near `at` (±100 ms) first reaches half its peak, in seconds; the peak beside it.
struct Onset {
    double seconds = 0;
    double peak = 0;
};
Onset onsetNear(const WavAudio& a, double at) {
    const auto lo = std::size_t(std::max(0.0, (at - 0.1) * a.rate));
    const auto hi = std::min(a.frames(), std::size_t((at + 0.1) * a.rate));
    const std::size_t smooth = std::size_t(a.rate) / 2000;  // 0.5 ms
    std::vector<double> level;
    double running = 0;
    for (std::size_t i = lo; i < hi; ++i) {
        running += std::abs(a.at(i, 0)) + std::abs(a.at(i, 1));
        if (i >= lo + smooth)
            running -= std::abs(a.at(i - smooth, 0)) + std::abs(a.at(i - smooth, 1));
        level.push_back(running);
    }
    Onset o;
    o.peak = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
    const auto first = std::find_if(level.begin(), level.end(), [&](double v) { return v >= 0.5 * o.peak; });
    o.seconds = double(lo + std::size_t(first - level.begin())) / a.rate;
    return o;
}

struct OnsetError {
    double meanMs = 0, maxMs = 0;
    int missed = 0;  // clicks that came out below a third of their level
};

// Each click's onset in the source, divided by the tempo, is where the output should have it.
OnsetError onsetError(const WavAudio& source, const WavAudio& out, double tempo) {
    const test::ClickTrack track = clickTrack();
    OnsetError e;
    int counted = 0;
    for (double t = track.start; t < track.seconds; t += track.beat()) {
        const Onset s = onsetNear(source, t);
        const double expected = s.seconds / tempo;
        if (expected < 0.5 || expected > double(out.frames()) / out.rate - 0.5)
            continue;
        const Onset o = onsetNear(out, expected);
        if (o.peak < s.peak / 3) {
            ++e.missed;
            continue;
        }
        const double ms = 1000 * std::abs(o.seconds - expected);
        e.meanMs += ms;
        e.maxMs = std::max(e.maxMs, ms);
        ++counted;
    }
    e.meanMs = counted ? e.meanMs / counted : 0;
    return e;
}

struct Stretcher {
    QString label;
    QString program;
    QStringList options;  // before TEMPO IN OUT (ours) or before -T (rubberband)
    bool ours = false;
    std::optional<WSOLAStretcher::Economy> economy;
    bool speedAnchor = false;  // the ratios are taken against this one
};

QStringList arguments(const Stretcher& s, double tempo, const QString& in, const QString& out) {
    const QString t = QString::number(tempo);
    if (s.ours)
        return s.options + QStringList{t, in, out};
    return s.options + QStringList{QStringLiteral("-q"), QStringLiteral("-T") + t, in, out};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--stretch") == 0)
        return stretchFile(argv[2], argv[3], argv[4], argv[5]);
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const WavAudio musicSignal = music(60), chordSignal = chord(10), clickSignal = clicks();
    const QString musicIn = scratch.filePath(QStringLiteral("music.wav"));
    const QString chordIn = scratch.filePath(QStringLiteral("chord.wav"));
    const QString clicksIn = scratch.filePath(QStringLiteral("clicks.wav"));
    for (const auto& [path, signal] : {std::pair{musicIn, &musicSignal}, {chordIn, &chordSignal}, {clicksIn, &clickSignal}})
        if (!bench::writeWav(path, *signal, bench::WavSample::float32))
            qFatal("cannot write %s", qPrintable(path));
    const QString out = scratch.filePath(QStringLiteral("out.wav"));

    std::vector<Stretcher> stretchers;
    for (const Level& l : levels)
        stretchers.push_back({QStringLiteral("ours %1").arg(QLatin1StringView(l.name)), bench::thisProgram(),
                              {QStringLiteral("--stretch"), QLatin1StringView(l.name)}, true, l.economy, false});
    const auto rubberband = findExecutable(QStringLiteral("rubberband"));
    if (rubberband) {
        stretchers.push_back({QStringLiteral("rubberband R2 (-2)"), *rubberband, {QStringLiteral("-2")}, false, std::nullopt, true});
        stretchers.push_back({QStringLiteral("rubberband R3 (-3)"), *rubberband, {QStringLiteral("-3")}, false, std::nullopt, false});
    }

    std::printf("Stretching 48 kHz stereo float WAV files, file to file, one process per run.\n"
                "process: CPU s (user + system) of the whole run on 60 s of music, best of 3; x R2: against rubberband R2.\n"
                "stretch only: our stretch inside this process, fed from memory (no file, no start-up).\n"
                "chord: energy more than 20 Hz from the partials of a held four-note chord (10 s); the source "
                "measures %.1f dB.\n"
                "clicks: onset error against input time / tempo on a 120 BPM click track (20 s), mean and max; "
                "missed: clicks below a third of their level.\n",
                outsidePartialsDb(chordSignal));
    if (!rubberband)
        std::printf("rubberband is not installed (scripts/setup installs rubberband-cli): ours alone.\n");
    for (const double tempo : {0.92, 0.98, 1.08}) {
        struct Row {
            const Stretcher* stretcher;
            double process = 0;
            std::optional<double> alone;
            double chordDb = 0;
            OnsetError onsets;
        };
        std::vector<Row> rows;
        double r2 = 0;
        for (const Stretcher& s : stretchers) {
            Row row{&s, 1e9, std::nullopt, 0, {}};
            bool ok = true;
            for (int round = 0; round < 3 && ok; ++round) {
                const bench::ChildRun run = bench::runChild(s.program, arguments(s, tempo, musicIn, out));
                ok = run.ok;
                row.process = std::min(row.process, run.cpuSeconds);
            }
            const auto outputOf = [&](const QString& in) {
                return ok && bench::runChild(s.program, arguments(s, tempo, in, out)).ok ? bench::readWav(out) : std::nullopt;
            };
            const auto chordOut = outputOf(chordIn);
            const auto clicksOut = outputOf(clicksIn);
            if (!chordOut || !clicksOut) {
                std::fprintf(stderr, "%s failed at tempo %.2f\n", qPrintable(s.label), tempo);
                continue;
            }
            row.chordDb = outsidePartialsDb(*chordOut);
            row.onsets = onsetError(clickSignal, *clicksOut, tempo);
            if (s.economy) {
                double best = 1e9, cpu = 0;
                for (int round = 0; round < 3; ++round) {
                    stretch(musicSignal, tempo, *s.economy, cpu);
                    best = std::min(best, cpu);
                }
                row.alone = best;
            }
            if (s.speedAnchor)
                r2 = row.process;
            rows.push_back(row);
        }
        std::printf("\ntempo %.2f             process s   x R2   stretch only s   chord dB   clicks mean / max ms   missed\n",
                    tempo);
        for (const Row& r : rows)
            std::printf("  %-20s %9.3f %6s %16s %10.1f %12.1f / %-7.1f %6d\n", qPrintable(r.stretcher->label), r.process,
                        r2 > 0 ? qPrintable(QString::number(r.process / r2, 'f', 2)) : "-",
                        r.alone ? qPrintable(QString::number(*r.alone, 'f', 3)) : "-", r.chordDb, r.onsets.meanMs,
                        r.onsets.maxMs, r.onsets.missed);
    }
    return 0;
}
