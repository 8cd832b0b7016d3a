#include <gtest/gtest.h>

#include "ClickTrack.h"
#include "TempoMaterial.h"
#include "library/analysis/FfmpegAnalysisPass.h"
#include "platform/process/ProcessDataCollector.h"
#include "platform/process/ToolDiscovery.h"
#include "support/TestSupport.h"
#include "platform/work/BackgroundWork.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cmath>

namespace marovelle {
namespace {

using Silence = AudioMeasurement::Silence;

QString fixtureText(const QString& name) {
    QFile file(test::sourcePath(QStringLiteral("tests/fixtures/ffmpeg/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

QByteArray floatBytes(const std::vector<float>& samples) {
    return QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
}

// The click track at the analysis rate, as ffmpeg would have written it.
std::shared_ptr<ProcessDataCollector> clickPCM(double bpm, double seconds) {
    test::ClickTrack track;
    track.bpm = bpm;
    track.seconds = seconds;
    track.sampleRate = analysisSampleRate;
    auto collector = std::make_shared<ProcessDataCollector>();
    collector->append(floatBytes(track.render()));
    return collector;
}

TEST(FfmpegAnalysisPassTest, ArgumentsSplitTheStreamIntoMeasurementAndPCM) {
    EXPECT_EQ(analysisArguments(QStringLiteral("/m/a b.flac"), 22050, -45.0, 0.2),
              (QStringList{"-hide_banner", "-nostats", "-loglevel", "info", "-progress", "pipe:2", "-i", "/m/a b.flac",
                           "-vn", "-filter_complex",
                           "[0:a]asplit=2[messung][abtast];[messung]silencedetect=noise=-45.000dB:d=0.200,"
                           "ebur128=peak=true:framelog=verbose[werte];[abtast]aresample=22050,"
                           "aformat=sample_fmts=flt:channel_layouts=mono[mono]",
                           "-map", "[werte]", "-f", "null", "-", "-map", "[mono]", "-f", "f32le", "pipe:1"}));
    const QStringList other = analysisArguments(QStringLiteral("/x.wav"), 11025, -60.5, 1.25);
    EXPECT_TRUE(other[10].contains(QStringLiteral("noise=-60.500dB:d=1.250"))) << other[10].toStdString();
    EXPECT_TRUE(other[10].contains(QStringLiteral("aresample=11025,")));
}

struct ParseCase {
    const char* name;
    const char* text;
    AudioMeasurement expected;
};

TEST(FfmpegAnalysisPassTest, ParsesSilencesLevelsAndProgress) {
    const ParseCase cases[] = {
        {"negative start is held at 0", "silence_start: -0.01\n", {0, {}, {}, {{0, {}}}}},
        {"two starts in a row: the end closes the second",
         "silence_start: 1\nsilence_start: 2\nsilence_end: 3 | silence_duration: 1\n",
         {0, {}, {}, {{1, {}}, {2, 3}}}},
        {"an end without an open silence changes nothing", "silence_end: 3\nsilence_start: 4\nsilence_end: 5\nsilence_end: 6\n",
         {0, {}, {}, {{4, 5}}}},
        {"-inf in the summary clears an earlier loudness", "    I:  -12.0 LUFS\n    I:  -inf LUFS\n", {}},
        {"the summary overrides the key form", "\t\"input_i\" : \"-14.20\",\n    I:         -13.9 LUFS\n",
         {0, -13.9, {}, {}}},
        {"true peak in both forms, later wins", "    Peak:  -1.5 dBFS\n\t\"input_tp\" : \"-0.80\",\n", {0, {}, -0.8, {}}},
        {"largest progress time, N/A ignored", "out_time_us=N/A\nout_time_us=9000000\nout_time_us=22494\n",
         {9.0, {}, {}, {}}},
        {"a silence number that does not convert falls through", "silence_start: 2\nsilence_start: 1.2.3 silence_end: 4\n",
         {0, {}, {}, {{2, 4}}}},
        {"unknown lines and blank lines", "\n\nframe=1\nLRA low:   -37.4 LUFS\n    Threshold: -44.1 LUFS\n", {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseAnalysisOutput(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(FfmpegAnalysisPassTest, ParsesTheCapturedOutputOfTheInstalledFfmpeg) {
    // Standard error of the pass over 1 s silence, 6 s sine at -6 dBFS, 2 s silence. ffmpeg
    // 5.1 prints an empty summary (-70 LUFS, -inf) while it sets up the graph, before the
    // real one, and closes the trailing silence at the end of the file.
    const AudioMeasurement m = parseAnalysisOutput(fixtureText(QStringLiteral("analysis-pass.txt")));
    EXPECT_EQ(m, (AudioMeasurement{9.0, -6.9, -6.0, {{0, 1.00002}, {7, 9}}}));

    // The key form as loudnorm prints it.
    const AudioMeasurement keys = parseAnalysisOutput(fixtureText(QStringLiteral("loudnorm-summary.txt")));
    EXPECT_EQ(keys.loudness, -7.11);
    EXPECT_EQ(keys.truePeak, -6.02);
}

class FfmpegRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto found = findExecutable(QStringLiteral("ffmpeg"));
        ASSERT_TRUE(found) << "ffmpeg is needed (scripts/setup installs it)";
        ffmpeg = *found;
        ASSERT_TRUE(findExecutable(QStringLiteral("sox")));
        folder = test::tempRoot() + QStringLiteral("/ffmpeg-pass");
        QDir().mkpath(folder);
    }

    // sox writes `name` from its arguments after the output file (16-bit stereo 44.1 kHz).
    QString sox(const QString& name, const QStringList& effects) {
        const QString path = folder + QLatin1Char('/') + name;
        QProcess p;
        p.start(*findExecutable(QStringLiteral("sox")),
                QStringList{"-n", "-r", "44100", "-c", "2", "-b", "16", path} + effects);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return path;
    }

    // Silence, a 440 Hz sine at `amplitude` (peak, 1 = full scale), silence.
    QString toneBetweenSilences(const QString& name, double before, double tone, double after, double amplitude) {
        return sox(name, {"synth", QString::number(before), "sine", "440", "vol", "0", ":", "synth", QString::number(tone),
                          "sine", "440", "vol", QString::number(amplitude), ":", "synth", QString::number(after), "sine",
                          "440", "vol", "0"});
    }

    QString writeRaw(const QString& name, const std::vector<float>& samples, int rate) {
        const QString raw = folder + QLatin1Char('/') + name + QStringLiteral(".f32");
        QFile file(raw);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(floatBytes(samples));
        file.close();
        const QString path = folder + QLatin1Char('/') + name;
        QProcess p;
        p.start(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "f32le", "-ar", QString::number(rate), "-ac", "1", "-i",
                         raw, "-c:a", "pcm_s16le", path});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        return path;
    }

    QString ffmpeg;
    QString folder;
    BackgroundWork work;
};

TEST_F(FfmpegRunTest, MeasuresLoudnessPeakSilencesAndDeliversPCM) {
    struct Level {
        double amplitude;
        double peak;  // dBFS
    };
    for (const Level level : {Level{0.5, -6.02}, Level{0.1, -20.0}}) {
        SCOPED_TRACE(level.peak);
        const QString file = toneBetweenSilences(QStringLiteral("tone%1.wav").arg(level.amplitude), 1, 6, 2, level.amplitude);
        const AnalysisPassResult pass = runAnalysisPass(ffmpeg, file, -45.0, ProcessStreamer::create(work)).result();
        ASSERT_EQ(pass.result.status, 0) << pass.result.errorText.toStdString();
        ASSERT_TRUE(pass.measurement);
        const AudioMeasurement& m = *pass.measurement;
        EXPECT_NEAR(m.duration, 9.0, 0.01);
        ASSERT_TRUE(m.truePeak && m.loudness);
        EXPECT_NEAR(*m.truePeak, level.peak, 0.15);
        // A stereo 440 Hz sine reads about 0.9 LU below its peak level.
        EXPECT_NEAR(*m.loudness, level.peak - 0.9, 0.3);
        ASSERT_EQ(m.silences.size(), 2);
        EXPECT_NEAR(m.silences[0].start, 0, 0.01);
        EXPECT_NEAR(m.silences[0].end.value_or(-1), 1.0, 0.01);
        EXPECT_NEAR(m.silences[1].start, 7.0, 0.01);
        // 1.5 s of mono floats per second at 22050 Hz, give or take the resampler's edge.
        EXPECT_NEAR(double(pass.pcm->buffer().size()), 9.0 * 88200, 88200 * 0.01);

        const auto [plan, analysis] = m.processingPlan(ProcessingOptions{});
        EXPECT_NEAR(plan.trimStart, 0.97, 0.01);
        EXPECT_NEAR(plan.trimEnd.value_or(0), 7.1, 0.01);
        EXPECT_NEAR(analysis.trimmedEnd, 1.9, 0.01);
        EXPECT_NEAR(plan.gain, std::round((-11.0 - *m.loudness) * 10) / 10, 1e-9);
        // -6 dBFS leaves 5 dB of headroom under the ceiling; the gain wanted is negative anyway.
        EXPECT_FALSE(analysis.limited);
    }
}

TEST_F(FfmpegRunTest, AFailedPassGivesNoMeasurement) {
    const AnalysisPassResult pass =
        runAnalysisPass(ffmpeg, folder + QStringLiteral("/missing.wav"), -45.0, ProcessStreamer::create(work)).result();
    EXPECT_NE(pass.result.status, 0);
    EXPECT_FALSE(pass.measurement);
    EXPECT_TRUE(pass.result.errorText.contains(QStringLiteral("No such file")));
}

TEST(FfmpegTempoTest, NeedsMoreThanEightSecondsOfPCM) {
    BackgroundWork work;
    auto streamer = ProcessStreamer::create(work);
    ProcessDataCollector exactly;
    exactly.append(QByteArray(32 * analysisSampleRate, '\0'));
    EXPECT_FALSE(tempoFromPCM(exactly, analysisSampleRate, *streamer));
    // One more sample passes this gate; the analyser's own gate then finds too little.
    ProcessDataCollector oneMore;
    oneMore.append(clickPCM(120, 9)->buffer().left(32 * analysisSampleRate + 4));
    EXPECT_FALSE(tempoFromPCM(oneMore, analysisSampleRate, *streamer));
}

TEST(FfmpegTempoTest, FindsTheTempoAndHonoursPauseAndCancel) {
    BackgroundWork work;
    const auto pcm = clickPCM(124, 30);
    auto streamer = ProcessStreamer::create(work);
    const auto tempo = tempoFromPCM(*pcm, analysisSampleRate, *streamer);
    ASSERT_TRUE(tempo);
    EXPECT_NEAR(*tempo, 124, 0.5);

    auto paused = ProcessStreamer::create(work);
    paused->pause();
    QFuture<std::optional<double>> held = startTempoFromPCM(pcm, analysisSampleRate, paused);
    QThread::msleep(300);
    EXPECT_FALSE(held.isFinished());
    paused->resume();
    EXPECT_EQ(held.result(), tempo);

    auto cancelled = ProcessStreamer::create(work);
    cancelled->pause();
    QFuture<std::optional<double>> dropped = startTempoFromPCM(pcm, analysisSampleRate, cancelled);
    QThread::msleep(50);
    cancelled->cancel();
    EXPECT_FALSE(dropped.result());
}

TEST_F(FfmpegRunTest, FileTempoDecodesAndEstimates) {
    test::ClickTrack track;
    track.bpm = 96;
    track.seconds = 30;
    const QString file = writeRaw(QStringLiteral("clicks96.wav"), track.render(), int(track.sampleRate));
    const auto tempo = fileTempo(ffmpeg, file, ProcessStreamer::create(work)).result();
    ASSERT_TRUE(tempo);
    EXPECT_NEAR(*tempo, 96, 0.5);

    EXPECT_FALSE(fileTempo(ffmpeg, folder + QStringLiteral("/missing.wav"), ProcessStreamer::create(work)).result());
    const QString shortFile = sox(QStringLiteral("short.wav"), {"synth", "8", "square", "2", "vol", "0.5"});
    EXPECT_FALSE(fileTempo(ffmpeg, shortFile, ProcessStreamer::create(work)).result());
}

TEST_F(FfmpegRunTest, FileTempoHearsTheBeatUnderHeldTonesAndNoneWithoutOne) {
    using Kind = test::TempoMaterial::Kind;
    // The import benchmark's tracks: a held chord over a 60 Hz thump on every beat.
    for (const double bpm : {110, 114, 118, 122, 126, 129}) {
        const test::TempoMaterial track{.kind = Kind::thumpUnderChord, .bpm = bpm, .seconds = 12};
        const QString file = writeRaw(QStringLiteral("thump%1.wav").arg(bpm), track.render(), int(track.sampleRate));
        const auto tempo = fileTempo(ffmpeg, file, ProcessStreamer::create(work)).result();
        ASSERT_TRUE(tempo) << bpm;
        EXPECT_NEAR(*tempo, bpm, 0.5);
    }
    const test::TempoMaterial chord{.kind = Kind::heldChord, .seconds = 12};
    const QString file = writeRaw(QStringLiteral("held-chord.wav"), chord.render(), int(chord.sampleRate));
    EXPECT_FALSE(fileTempo(ffmpeg, file, ProcessStreamer::create(work)).result());
}

}  // namespace
}  // namespace marovelle
