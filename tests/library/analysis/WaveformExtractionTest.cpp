#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "library/analysis/ThreeBandCrossover.h"
#include "library/analysis/WaveformExtraction.h"
#include "library/model/TrackAnalysis.h"
#include "library/model/Waveform.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/process/ToolDiscovery.h"
#include "support/TestSupport.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {
namespace {

std::vector<float> sine(double frequency, double seconds, double rate = 44100, float level = 0.5f) {
    std::vector<float> out(size_t(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = level * float(std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return out;
}

TEST(WaveformTest, CrossoverCoefficientsAt44100) {
    const ThreeBandCrossover crossover(44100);
    const struct {
        int section;
        float b0, b1, b2, a1, a2;
    } expected[] = {
        {0, 0.000309354247f, 0.000618708495f, 0.000309354247f, -1.94963741f, 0.950874865f},
        {2, 0.975128055f, -1.95025611f, 0.975128055f, -1.94963741f, 0.950874865f},
        {4, 0.0251761153f, 0.0503522307f, 0.0251761153f, -1.50369537f, 0.6043998f},
        {6, 0.777023792f, -1.55404758f, 0.777023792f, -1.50369537f, 0.6043998f},
    };
    for (const auto& e : expected) {
        for (int s : {e.section, e.section + 1}) {
            const auto& section = crossover.sections()[s];
            EXPECT_FLOAT_EQ(section.b0, e.b0) << s;
            EXPECT_FLOAT_EQ(section.b1, e.b1) << s;
            EXPECT_FLOAT_EQ(section.b2, e.b2) << s;
            EXPECT_FLOAT_EQ(section.a1, e.a1) << s;
            EXPECT_FLOAT_EQ(section.a2, e.a2) << s;
        }
    }
    // Below 8000 Hz the filters are those of 8000 Hz.
    const ThreeBandCrossover slow(4000), floor(8000);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(slow.sections()[s].b0, floor.sections()[s].b0);
        EXPECT_EQ(slow.sections()[s].a1, floor.sections()[s].a1);
    }
}

TEST(WaveformTest, TonesLandInTheirBand) {
    const struct {
        double frequency;
        int band;  // 0 low, 1 mid, 2 high
    } cases[] = {{100, 0}, {1000, 1}, {6000, 2}};
    for (const auto& c : cases) {
        WaveformExtraction extraction(44100, 4410);
        extraction.process(sine(c.frequency, 2));
        const auto waveform = extraction.finish();
        ASSERT_TRUE(waveform) << c.frequency;
        ASSERT_EQ(waveform->amplitude.size(), 20u);
        // Past the filters' settling, the tone's band holds nearly everything.
        for (size_t i = 2; i < 20; ++i) {
            const float shares[3] = {waveform->low[i], waveform->mid[i], waveform->high[i]};
            EXPECT_GT(shares[c.band], 0.9f) << c.frequency << " Hz, point " << i;
            EXPECT_NEAR(shares[0] + shares[1] + shares[2], 1.0f, 1e-5f);
            EXPECT_FLOAT_EQ(waveform->amplitude[i], 1.0f);  // a steady tone is at the reference
        }
    }
}

TEST(WaveformTest, PointCountsAndTheTrailingPartialPoint) {
    // 1 s at 44100 Hz asked for 480 points: 256 samples a point, 172 full points and one of 68.
    EXPECT_EQ(WaveformExtraction::samplesPerPoint(1.0, 44100, 480), 256);
    EXPECT_EQ(WaveformExtraction::samplesPerPoint(10.0, 44100, 480), 918);
    EXPECT_EQ(WaveformExtraction::samplesPerPoint(1.0, 44100, 0), 44100);
    EXPECT_EQ(WaveformExtraction::samplesPerPoint(1.0, 44100, -5), 44100);
    const struct {
        size_t samples;
        size_t points;
    } cases[] = {{44100, 173}, {3 * 256 + 64, 3}, {3 * 256 + 65, 4}, {2 * 256 + 200, 3}};
    for (const auto& c : cases) {
        WaveformExtraction extraction(44100, 256);
        std::vector<float> samples = sine(440, 1);
        samples.resize(c.samples);
        // Buffers of odd sizes: points span them.
        for (size_t start = 0; start < samples.size(); start += 1000)
            extraction.process(std::span(samples).subspan(start, std::min<size_t>(1000, samples.size() - start)));
        const auto waveform = extraction.finish();
        ASSERT_TRUE(waveform) << c.samples;
        EXPECT_EQ(waveform->amplitude.size(), c.points) << c.samples;
    }
    WaveformExtraction tooShort(44100, 256);
    tooShort.process(std::vector<float>(2 * 256 + 64, 0.5f));
    EXPECT_FALSE(tooShort.finish());
}

TEST(WaveformTest, SilenceAndNonFiniteSamples) {
    WaveformExtraction silent(44100, 256);
    silent.process(std::vector<float>(2000, 0.0f));
    const auto quiet = silent.finish();
    ASSERT_TRUE(quiet);
    for (size_t i = 0; i < quiet->amplitude.size(); ++i) {
        EXPECT_EQ(quiet->amplitude[i], 0.0f);
        EXPECT_EQ(quiet->low[i], 0.33333334f);
        EXPECT_EQ(quiet->mid[i], 0.33333334f);
        EXPECT_EQ(quiet->high[i], 0.33333334f);
    }

    std::vector<float> samples = sine(1000, 0.1);
    samples[300] = std::numeric_limits<float>::quiet_NaN();
    samples[700] = std::numeric_limits<float>::infinity();
    samples[1100] = -std::numeric_limits<float>::infinity();
    WaveformExtraction extraction(44100, 256);
    extraction.process(samples);
    const auto waveform = extraction.finish();
    ASSERT_TRUE(waveform);
    for (const auto* curve : {&waveform->amplitude, &waveform->low, &waveform->mid, &waveform->high})
        for (float v : *curve)
            EXPECT_TRUE(std::isfinite(v));
}

class WaveformExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto found = findExecutable(QStringLiteral("ffmpeg"));
        ASSERT_TRUE(found);
        ffmpeg = *found;
        ASSERT_TRUE(findExecutable(QStringLiteral("sox")));
        folder = test::tempRoot() + QStringLiteral("/waveform-extract");
        QDir().mkpath(folder);
    }

    // sox's synth effect writes `name` (16-bit, stereo unless told otherwise).
    QString synth(const QString& name, const QStringList& effect, int rate = 44100) {
        const QString path = folder + u'/' + name;
        EXPECT_EQ(QProcess::execute(QStringLiteral("sox"), QStringList{QStringLiteral("-n"), QStringLiteral("-r"),
                                                                       QString::number(rate), QStringLiteral("-c"),
                                                                       QStringLiteral("2"), QStringLiteral("-b"),
                                                                       QStringLiteral("16"), QStringLiteral("-D"), path} +
                                                               effect),
                  0);
        return path;
    }

    TrackAnalysis extract(const QString& file, int points, std::shared_ptr<ProcessStreamer> runner = nullptr) {
        return WaveformExtraction::extract(ffmpeg, file, points, runner ? runner : ProcessStreamer::create(work)).result();
    }

    QString ffmpeg;
    QString folder;
    BackgroundWork work;
};

TEST_F(WaveformExtractTest, ReadsAFileIntoPointsAtItsOwnRate) {
    const QString oneSecond = synth(QStringLiteral("one.wav"), {QStringLiteral("synth"), QStringLiteral("1"),
                                                                 QStringLiteral("sine"), QStringLiteral("6000")});
    const TrackAnalysis analysis = extract(oneSecond, 480);
    ASSERT_TRUE(analysis.waveform);
    EXPECT_EQ(analysis.waveform->amplitude.size(), 173u);
    EXPECT_GT(analysis.waveform->high[100], 0.9f);

    // Video first, then 3 s of 100 Hz at 48000 Hz in 100 points: 1440 samples a point.
    const QString video = folder + QStringLiteral("/video.mkv");
    ASSERT_EQ(QProcess::execute(ffmpeg, {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=red:s=64x64:r=5:d=3",
                                         "-f", "lavfi", "-i", "sine=frequency=100:sample_rate=48000:duration=3", "-map",
                                         "0", "-map", "1", "-c:v", "mjpeg", "-c:a", "flac", video}),
              0);
    const TrackAnalysis lowAnalysis = extract(video, 100);
    ASSERT_TRUE(lowAnalysis.waveform);
    EXPECT_EQ(lowAnalysis.waveform->amplitude.size(), 100u);
    EXPECT_GT(lowAnalysis.waveform->low[50], 0.9f);

    // One point asked for: too few points for a waveform.
    EXPECT_FALSE(extract(oneSecond, 0).waveform);
}

TEST_F(WaveformExtractTest, TempoOfAClickTrack) {
    // A short burst every 0.5 s: 120 BPM.
    const QString clicks = synth(QStringLiteral("clicks.wav"),
                                 {QStringLiteral("synth"), QStringLiteral("0.02"), QStringLiteral("square"),
                                  QStringLiteral("80"), QStringLiteral("pad"), QStringLiteral("0"),
                                  QStringLiteral("0.48"), QStringLiteral("repeat"), QStringLiteral("59")});
    const TrackAnalysis analysis = extract(clicks, 480);
    ASSERT_TRUE(analysis.waveform);
    ASSERT_TRUE(analysis.bpm);
    EXPECT_NEAR(*analysis.bpm, 120, 1);
}

TEST_F(WaveformExtractTest, NothingWithoutAudioOrAfterCancel) {
    const TrackAnalysis missing = extract(folder + QStringLiteral("/missing.wav"), 480);
    EXPECT_FALSE(missing.waveform);
    EXPECT_FALSE(missing.bpm);

    QFile text(folder + QStringLiteral("/notes.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio at all");
    text.close();
    EXPECT_FALSE(extract(text.fileName(), 480).waveform);

    const QString file = synth(QStringLiteral("long.wav"), {QStringLiteral("synth"), QStringLiteral("30"),
                                                             QStringLiteral("sine"), QStringLiteral("440")});
    // Cancelled before the start, and while it runs.
    for (bool started : {false, true}) {
        auto runner = ProcessStreamer::create(work);
        if (!started)
            runner->cancel();
        auto future = WaveformExtraction::extract(ffmpeg, file, 480, runner);
        if (started)
            runner->cancel();
        const TrackAnalysis cancelled = future.result();
        EXPECT_FALSE(cancelled.waveform) << started;
        EXPECT_FALSE(cancelled.bpm) << started;
    }
}

}  // namespace
}  // namespace marovelle
