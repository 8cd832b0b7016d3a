#include "platform/audio/AudioFileDecoder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <vector>

#include "platform/audio/GeneratedAudio.h"

namespace marovelle {
namespace {

struct Decoded {
    double rate = 0;
    int channels = 0;
    std::int64_t length = 0;
    std::vector<float> samples;  // interleaved
    std::int64_t frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
};

Decoded decodeAll(const QString& path, std::int64_t chunk = 4096) {
    auto decoder = AudioFileDecoder::open(path);
    EXPECT_TRUE(decoder.has_value()) << path.toStdString();
    if (!decoder)
        return {};
    Decoded d{(*decoder)->sampleRate(), (*decoder)->channelCount(), (*decoder)->frameLength(), {}};
    std::vector<float> buffer(size_t(chunk * d.channels));
    while (true) {
        const auto got = (*decoder)->read(buffer);
        EXPECT_TRUE(got.has_value());
        if (!got || *got == 0)
            break;
        d.samples.insert(d.samples.end(), buffer.begin(), buffer.begin() + *got * d.channels);
    }
    return d;
}

double rms(const Decoded& d, int channel, std::int64_t from, std::int64_t to) {
    double sum = 0;
    for (std::int64_t i = from; i < to; ++i)
        sum += double(d.samples[size_t(i * d.channels + channel)]) * d.samples[size_t(i * d.channels + channel)];
    return std::sqrt(sum / double(to - from));
}

// Rising zero crossings per second of one channel.
double frequency(const Decoded& d, int channel, std::int64_t from, std::int64_t to) {
    int crossings = 0;
    for (std::int64_t i = from + 1; i < to; ++i)
        if (d.samples[size_t((i - 1) * d.channels + channel)] < 0 && d.samples[size_t(i * d.channels + channel)] >= 0)
            ++crossings;
    return crossings * d.rate / double(to - from);
}

struct FormatCase {
    const char* extension;
    std::int64_t tolerance;  // frames the stated length and the decoded count may differ from 2 s
    double level;            // relative level error (lossy encoders filter and shape)
};

class AudioFileDecoderFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AudioFileDecoderFormats, DecodesTheWholeSineAtItsLevelsPerChannel) {
    const FormatCase c = GetParam();
    const Decoded d = decodeAll(test::stereoSine(QString::fromLatin1(c.extension)));
    ASSERT_EQ(d.channels, 2);
    EXPECT_EQ(d.rate, 44100.0);
    EXPECT_NEAR(double(d.length), 88200.0, double(c.tolerance));
    EXPECT_NEAR(double(d.frames()), 88200.0, double(c.tolerance));
    // Away from encoder ramps at the ends: 1 kHz, left at 0.5 and right at 0.25 amplitude.
    EXPECT_NEAR(rms(d, 0, 10000, 80000) / (0.5 / std::sqrt(2.0)), 1.0, c.level);
    EXPECT_NEAR(rms(d, 1, 10000, 80000) / (0.25 / std::sqrt(2.0)), 1.0, c.level);
    EXPECT_NEAR(frequency(d, 0, 10000, 80000), 1000.0, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFileDecoderFormats,
                         ::testing::Values(FormatCase{"wav", 0, 0.001}, FormatCase{"flac", 0, 0.001},
                                           FormatCase{"mp3", 2048, 0.08}, FormatCase{"ogg", 2048, 0.03},
                                           FormatCase{"m4a", 2048, 0.03}),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST(AudioFileDecoder, KeepsEveryChannelAndTheFileRate) {
    const Decoded mono = decodeAll(test::generateAudio(QStringLiteral("mono-48k.flac"),
                                                       QStringLiteral("0.5*sin(2*PI*440*t)"), 48000, 1.0));
    EXPECT_EQ(mono.channels, 1);
    EXPECT_EQ(mono.rate, 48000.0);
    EXPECT_EQ(mono.frames(), 48000);
    const Decoded three = decodeAll(
        test::generateAudio(QStringLiteral("three-22k.wav"), QStringLiteral("0.1|0.2|0.3"), 22050, 0.5));
    ASSERT_EQ(three.channels, 3);
    EXPECT_EQ(three.rate, 22050.0);
    EXPECT_EQ(three.frames(), 11025);
    EXPECT_NEAR(three.samples[3 * 100 + 2], 0.3, 1e-3);
}

TEST(AudioFileDecoder, OddReadSizesGiveTheSameFrames) {
    const QString path = test::stereoSine(QStringLiteral("flac"));
    const Decoded big = decodeAll(path, 32768);
    const Decoded odd = decodeAll(path, 7);
    EXPECT_EQ(big.samples, odd.samples);
}

TEST(AudioFileDecoder, ATruncatedFileEndsWhereItsDataEnds) {
    for (const char* extension : {"wav", "mp3", "flac"}) {
        SCOPED_TRACE(extension);
        const QString cut = test::truncatedCopy(test::stereoSine(QString::fromLatin1(extension)), 0.5);
        const Decoded d = decodeAll(cut);
        EXPECT_GT(d.frames(), 30000);
        EXPECT_LT(d.frames(), 60000);
    }
}

TEST(AudioFileDecoder, RefusesWhatIsNotAudio) {
    const QString text = QDir(test::tempRoot()).filePath(QStringLiteral("notes.mp3"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Das ist keine Musik, nur ein Text mit der falschen Endung.\n");
    file.close();

    const QString image = QDir(test::tempRoot()).filePath(QStringLiteral("picture.png"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("color=c=red:s=8x8"), QStringLiteral("-frames:v"),
                                            QStringLiteral("1"), QStringLiteral("-y"), image});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

    const struct {
        QString path;
        AudioFileError error;
    } cases[] = {
        {text, AudioFileError::cannotOpen},
        {image, AudioFileError::noAudio},
        {QDir(test::tempRoot()).filePath(QStringLiteral("missing.wav")), AudioFileError::cannotOpen},
        {QString(), AudioFileError::cannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto decoder = AudioFileDecoder::open(c.path);
        ASSERT_FALSE(decoder.has_value());
        EXPECT_EQ(decoder.error(), c.error);
        EXPECT_FALSE(description(c.error).isEmpty());
    }
}

TEST(AudioFileDecoder, NamesThatLookLikeProtocolsStayLocalFiles) {
    const QString source = test::stereoSine(QStringLiteral("wav"));
    const QString odd = QDir(test::tempRoot()).filePath(QStringLiteral("concat:a|b.wav"));
    QFile::remove(odd);
    ASSERT_TRUE(QFile::copy(source, odd));
    const Decoded d = decodeAll(odd);
    EXPECT_EQ(d.frames(), 88200);
}

}  // namespace
}  // namespace marovelle
