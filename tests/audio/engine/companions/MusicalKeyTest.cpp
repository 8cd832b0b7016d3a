#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <cmath>
#include <future>
#include <numbers>
#include <vector>

#include "audio/engine/companions/MusicalKey.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/process/ToolDiscovery.h"
#include "support/TestSupport.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {
namespace {

constexpr double rate = MusicalKey::detectionSampleRate;

double midiFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Chords of sine tones (MIDI notes), each held for `seconds`, one after the other.
std::vector<float> chords(const std::vector<std::vector<int>>& progression, double seconds) {
    std::vector<float> out;
    const size_t perChord = size_t(seconds * rate);
    for (const auto& chord : progression) {
        std::vector<double> steps;
        for (int note : chord)
            steps.push_back(2 * std::numbers::pi * midiFrequency(note) / rate);
        for (size_t i = 0; i < perChord; ++i) {
            double x = 0;
            for (double step : steps)
                x += std::sin(step * double(i));
            out.push_back(float(0.25 * x));
        }
    }
    return out;
}

// The key itself or its relative major or minor: the same number on the Camelot wheel.
bool exactOrRelative(std::optional<MusicalKey> found, int expected) {
    return found && found->camelot().chopped(1) == MusicalKey{expected}.camelot().chopped(1);
}

TEST(MusicalKeyTest, CamelotCodesOfAllKeys) {
    const char* codes[24] = {"8B", "3B", "10B", "5B", "12B", "7B", "2B", "9B", "4B", "11B", "6B", "1B",
                             "5A", "12A", "7A", "2A", "9A", "4A", "11A", "6A", "1A", "8A", "3A", "10A"};
    for (int raw = 0; raw < 24; ++raw)
        EXPECT_EQ(MusicalKey{raw}.camelot(), QLatin1String(codes[raw])) << raw;
}

TEST(MusicalKeyTest, CamelotDistance) {
    const struct {
        int a, b, distance;
    } cases[] = {
        {0, 21, 1},  // relative minor
        {0, 7, 1},   // fifth
        {0, 6, 6},   // tritone: the far side of the wheel
        {0, 12, 4},  // parallel minor
        {5, 5, 0},
        {11, 4, 1},  // 1B to 12B wraps around
        {23, 13, 2}, // 10A to 12A
        {9, 18, 1},     // 11B to 11A
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicalKey::camelotDistance(c.a, c.b), c.distance) << c.a << "," << c.b;
    for (int a = 0; a < 24; ++a) {
        for (int b = 0; b < 24; ++b) {
            const int d = MusicalKey::camelotDistance(a, b);
            EXPECT_EQ(d, MusicalKey::camelotDistance(b, a));
            EXPECT_GE(d, 0);
            EXPECT_LE(d, 7);
            EXPECT_EQ(d == 0, MusicalKey{a}.camelot() == MusicalKey{b}.camelot());
        }
    }
}

TEST(MusicalKeyTest, CorrelationAndColours) {
    const std::array<double, 12> ramp{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::array<double, 12> falling, flat;
    for (int i = 0; i < 12; ++i) {
        falling[i] = -2.0 * ramp[i] + 3;
        flat[i] = 5;
    }
    EXPECT_NEAR(MusicalKey::correlation(ramp, ramp), 1, 1e-12);
    EXPECT_NEAR(MusicalKey::correlation(ramp, falling), -1, 1e-12);
    EXPECT_EQ(MusicalKey::correlation(ramp, flat), 0);  // no variance: no division by zero

    EXPECT_DOUBLE_EQ(relativeLuminance(0, 0, 1), 1);
    EXPECT_DOUBLE_EQ(relativeLuminance(0.3, 0.7, 0), 0);
    EXPECT_NEAR(relativeLuminance(0, 1, 1), 0.2126, 1e-12);
    EXPECT_NEAR(relativeLuminance(1.0 / 3, 1, 1), 0.7152, 1e-12);  // green
    EXPECT_TRUE(std::isfinite(relativeLuminance(std::nan(""), 1, 1)));

    // B major is "1B", F major "7B", D minor "7A".
    EXPECT_EQ(MusicalKey::colorComponents(11), (MusicalKey::ColorComponents{0.5, 0.5, 0.95}));
    EXPECT_EQ(MusicalKey::colorComponents(5), (MusicalKey::ColorComponents{0, 0.5, 0.95}));
    EXPECT_EQ(MusicalKey::colorComponents(14), (MusicalKey::ColorComponents{0, 0.62, 0.95}));
}

TEST(MusicalKeyTest, EstimatesTriadsAndProgressions) {
    const struct {
        const char* name;
        std::vector<std::vector<int>> progression;
        int key;
        bool exact;
    } cases[] = {
        {"A major triad", {{57, 61, 64}}, 9, true},
        {"A minor triad", {{57, 60, 64}}, 21, true},
        {"C major triad", {{48, 52, 55}}, 0, true},
        {"C major I-IV-V-I", {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {48, 52, 55}}, 0, false},
        {"G major I-vi-IV-V", {{55, 59, 62}, {52, 55, 59}, {48, 52, 55}, {50, 54, 57}}, 7, false},
        {"E minor i-iv-V-i", {{52, 55, 59}, {57, 60, 64}, {59, 63, 66}, {52, 55, 59}}, 16, false},
        {"E flat major I-IV-V-I", {{51, 55, 58}, {56, 60, 63}, {58, 62, 65}, {51, 55, 58}}, 3, false},
        {"F sharp minor i-VI-III-VII", {{54, 57, 61}, {50, 54, 57}, {57, 61, 64}, {52, 56, 59}}, 18, false},
    };
    for (const auto& c : cases) {
        const auto found = MusicalKey::estimate(chords(c.progression, 16.0 / double(c.progression.size())), rate);
        ASSERT_TRUE(found) << c.name;
        if (c.exact)
            EXPECT_EQ(found->raw, c.key) << c.name;
        else
            EXPECT_TRUE(exactOrRelative(found, c.key)) << c.name << ": " << found->camelot().toStdString();
    }
}

TEST(MusicalKeyTest, NoKeyForSilenceOrTooFewSamples) {
    EXPECT_FALSE(MusicalKey::estimate(std::vector<float>(200'000, 0.0f), rate));
    std::vector<float> tone = chords({{57, 61, 64}}, 4);
    tone.resize(32768);
    EXPECT_FALSE(MusicalKey::estimate(tone, rate));
    tone.resize(32769, 0.1f);
    EXPECT_TRUE(MusicalKey::estimate(tone, rate));
}

TEST(MusicalKeyTest, PausedRunnerHoldsTheEstimateAndCancelEndsIt) {
    BackgroundWork work;
    const std::vector<float> samples = chords({{57, 61, 64}}, 8);
    auto runner = ProcessStreamer::create(work);
    runner->pause();
    auto estimate = std::async(std::launch::async, [&] { return MusicalKey::estimate(samples, rate, runner.get()); });
    EXPECT_EQ(estimate.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    runner->cancel();
    EXPECT_FALSE(estimate.get());

    auto resumed = ProcessStreamer::create(work);
    resumed->pause();
    auto held = std::async(std::launch::async, [&] { return MusicalKey::estimate(samples, rate, resumed.get()); });
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    resumed->resume();
    EXPECT_EQ(held.get(), MusicalKey{9});
}

class MusicalKeyDetectTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto found = findExecutable(QStringLiteral("ffmpeg"));
        ASSERT_TRUE(found);
        ffmpeg = *found;
        ASSERT_TRUE(findExecutable(QStringLiteral("sox")));
        folder = test::tempRoot() + QStringLiteral("/key-detect");
        QDir().mkpath(folder);
    }

    // A WAV file made by sox: sine tones of `frequencies` sounding together for `length`
    // (sox's notation: "12" seconds, "110250s" samples).
    QString chordFile(const QString& name, const QString& length, const QStringList& frequencies,
                      int sampleRate = 44100, int channels = 2) {
        const QString path = folder + u'/' + name;
        // One synth channel per tone, mixed down by remix.
        QStringList arguments{QStringLiteral("-r"), QString::number(sampleRate), QStringLiteral("-c"),
                              QString::number(frequencies.size()), QStringLiteral("-n"), QStringLiteral("-b"),
                              QStringLiteral("16"), QStringLiteral("-D"), QStringLiteral("-c"), QString::number(channels), path,
                              QStringLiteral("synth"), length};
        for (const QString& f : frequencies)
            arguments << QStringLiteral("sine") << f;
        arguments << QStringLiteral("remix") << QStringLiteral("-");
        if (channels > 1)
            arguments << QStringLiteral("channels") << QString::number(channels);
        EXPECT_EQ(QProcess::execute(QStringLiteral("sox"), arguments), 0) << name.toStdString();
        return path;
    }

    // The chord files played one after the other.
    QString concatenated(const QString& name, const QStringList& parts) {
        const QString path = folder + u'/' + name;
        EXPECT_EQ(QProcess::execute(QStringLiteral("sox"), QStringList(parts) << path), 0) << name.toStdString();
        return path;
    }

    std::optional<MusicalKey> detect(const QString& file) {
        return MusicalKey::detect(ffmpeg, file, ProcessStreamer::create(work)).result();
    }

    QString ffmpeg;
    QString folder;
    BackgroundWork work;
};

TEST_F(MusicalKeyDetectTest, DetectsTheKeyOfADecodedChordFile) {
    // D - G - A - D, 4 s each: D major, or its relative B minor.
    const QString d = chordFile(QStringLiteral("d.wav"), QStringLiteral("4"), {"146.83", "185.00", "220.00"});
    const QString g = chordFile(QStringLiteral("g.wav"), QStringLiteral("4"), {"196.00", "246.94", "293.66"});
    const QString a = chordFile(QStringLiteral("a.wav"), QStringLiteral("4"), {"220.00", "277.18", "329.63"});
    const QString file = concatenated(QStringLiteral("d-major.wav"), {d, g, a, d});
    const auto key = detect(file);
    ASSERT_TRUE(key);
    EXPECT_TRUE(exactOrRelative(key, 2)) << key->camelot().toStdString();
    // Held back behind live audio, the estimate still ends with the same key.
    work.setThrottled(true);
    EXPECT_EQ(detect(file), key);
    work.setThrottled(false);

    EXPECT_FALSE(detect(folder + QStringLiteral("/missing.wav")));
}

TEST_F(MusicalKeyDetectTest, TenSecondsAreTooShortOneSampleMoreIsAnalysed) {
    const QStringList aMajor{"220", "277.18", "329.63"};
    // At the decoding rate already, so the sample counts survive the decode unchanged.
    const QString tenSeconds = chordFile(QStringLiteral("ten.wav"), QStringLiteral("110250s"), aMajor, 11025, 1);
    const QString longer = chordFile(QStringLiteral("longer.wav"), QStringLiteral("110251s"), aMajor, 11025, 1);
    EXPECT_FALSE(detect(tenSeconds));
    EXPECT_EQ(detect(longer), MusicalKey{9});
}

TEST_F(MusicalKeyDetectTest, CancelledRunnerGivesNoKey) {
    const QString file = chordFile(QStringLiteral("cancel.wav"), QStringLiteral("20"), {"440"});
    auto runner = ProcessStreamer::create(work);
    runner->cancel();
    EXPECT_FALSE(MusicalKey::detect(ffmpeg, file, runner).result());
}

}  // namespace
}  // namespace marovelle
