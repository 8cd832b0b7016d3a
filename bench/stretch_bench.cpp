// CPU time of the deck's time stretcher on 60 s of generated stereo music at 48 kHz, tempo ratios
// 0.92 and 1.08, in each economy level, beside the `rubberband` command (rubberband-cli) on the
// same file and ratio. Our figure is the thread's CPU time over the whole stretch, fed from memory;
// rubberband's is the CPU time of its process (user + system), file reading and writing included.
//
//   stretch_bench

#include "audio/core/WSOLAStretcher.h"
#include "platform/process/ToolDiscovery.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

using namespace marovelle;

namespace {

constexpr int rate = 48000;
constexpr int seconds = 60;

struct Stereo {
    std::vector<float> left, right;
};

// Chords over a kick and hat pattern at 124 BPM: sustained tones and sharp onsets, both of which
// a stretcher has to handle.
Stereo music() {
    const size_t n = size_t(rate) * seconds;
    Stereo s{std::vector<float>(n), std::vector<float>(n)};
    const double beat = 60.0 / 124;
    const double chord[] = {220.0, 277.18, 329.63, 440.0};
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double inBeat = std::fmod(t, beat);
        const double inHalf = std::fmod(t + beat / 2, beat);
        const double kick = std::exp(-inBeat * 18) * std::sin(2 * std::numbers::pi * (50 + 80 * std::exp(-inBeat * 30)) * inBeat);
        const double hat = std::exp(-inHalf * 60) * std::sin(2 * std::numbers::pi * 7919 * t) * 0.2;
        double pad = 0;
        for (double f : chord)
            pad += std::sin(2 * std::numbers::pi * f * t) * 0.08;
        s.left[i] = float(0.5 * kick + hat + pad);
        s.right[i] = float(0.5 * kick + 0.8 * hat + pad * 0.9);
    }
    return s;
}

void writeWav(const QString& path, const Stereo& s) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const auto u32 = [&file](quint32 v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&file](quint16 v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const quint32 bytes = quint32(s.left.size() * 4);
    file.write("RIFF");
    u32(36 + bytes);
    file.write("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    file.write("data");
    u32(bytes);
    std::vector<qint16> pcm(s.left.size() * 2);
    for (size_t i = 0; i < s.left.size(); ++i) {
        pcm[2 * i] = qint16(std::lround(std::clamp(s.left[i], -1.0f, 1.0f) * 32767.0f));
        pcm[2 * i + 1] = qint16(std::lround(std::clamp(s.right[i], -1.0f, 1.0f) * 32767.0f));
    }
    file.write(reinterpret_cast<const char*>(pcm.data()), qint64(pcm.size() * 2));
}

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Stretches the whole signal; returns CPU seconds and writes the output length.
double stretch(const Stereo& in, double tempo, WSOLAStretcher::Economy economy, size_t& produced) {
    WSOLAStretcher st(rate);
    st.ratio = tempo;
    st.economy = economy;
    std::vector<float> outL(4096), outR(4096);
    std::vector<double> outP(4096);
    const size_t n = in.left.size();
    size_t read = 0;
    produced = 0;
    const double start = threadSeconds();
    for (;;) {
        const int want = st.inputWanted();
        if (want > 0 && read < n) {
            const int count = int(std::min<size_t>(size_t(want), n - read));
            const auto at = size_t(st.inputCount);
            std::copy_n(in.left.data() + read, count, st.inputL.data() + at);
            std::copy_n(in.right.data() + read, count, st.inputR.data() + at);
            for (int i = 0; i < count; ++i)
                st.inputPosition[at + size_t(i)] = double(read + size_t(i));
            st.commitInput(count);
            read += size_t(count);
        }
        const bool made = st.produceSegment();
        produced += st.drain(outL, outR, outP);
        if (!made && (read >= n || st.inputWanted() == 0) && st.outputStart == st.outputEnd)
            break;
    }
    return threadSeconds() - start;
}

double childSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const Stereo signal = music();
    const QString input = scratch.filePath(QStringLiteral("music.wav"));
    writeWav(input, signal);
    const auto rubberband = findExecutable(QStringLiteral("rubberband"));

    const struct {
        WSOLAStretcher::Economy economy;
        const char* name;
    } levels[] = {{WSOLAStretcher::Economy::full, "full"},
                  {WSOLAStretcher::Economy::coarse, "coarse"},
                  {WSOLAStretcher::Economy::natural, "natural"}};

    std::printf("60 s stereo at 48 kHz; CPU seconds\n");
    for (const double tempo : {0.92, 1.08}) {
        // Best of three on both sides, so a scheduler hiccup counts against neither.
        double theirs = 0;
        for (int round = 0; rubberband && round < 3; ++round) {
            const double before = childSeconds();
            QProcess p;
            p.start(*rubberband, {QStringLiteral("-q"), QStringLiteral("-T%1").arg(tempo), input,
                                  scratch.filePath(QStringLiteral("out.wav"))});
            p.waitForFinished(-1);
            const double spent = childSeconds() - before;
            theirs = round == 0 ? spent : std::min(theirs, spent);
        }
        std::printf("tempo %.2f: rubberband %s\n", tempo,
                    rubberband ? qPrintable(QString::asprintf("%.3f s", theirs)) : "not installed");
        for (const auto& level : levels) {
            size_t produced = 0;
            double best = 1e9;
            for (int round = 0; round < 3; ++round)
                best = std::min(best, stretch(signal, tempo, level.economy, produced));
            std::printf("  ours %-8s %.3f s  (%.1f s out)%s\n", level.name, best, double(produced) / rate,
                        theirs > 0 ? qPrintable(QString::asprintf("  = %.2f x rubberband", best / theirs)) : "");
        }
    }
    return 0;
}
