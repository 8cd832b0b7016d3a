#include "platform/audio/AudioFileEncoder.h"

#include "platform/audio/AudioFileDecoder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace marovelle {
namespace {

TEST(AudioFileEncoderTest, AacAndLosslessFilesReadBackWithTheirLengthRateAndSound) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        AudioFileEncoder::Format format;
        double tolerance;  // of the sample values read back
    } cases[] = {{"aac.m4a", {48000, 2, false, 256}, 0.05}, {"alac.m4a", {44100, 2, true, 0}, 1e-4},
                 {"mono.m4a", {44100, 1, true, 0}, 1e-4}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        auto encoder = AudioFileEncoder::create(path, c.format);
        ASSERT_TRUE(encoder) << encoder.error().toStdString();
        const int channels = c.format.channels;
        const int rate = int(c.format.sampleRate);
        // One second of a 441 Hz tone in odd-sized pieces, as the drain hands them over.
        std::vector<float> tone(std::size_t(rate * channels));
        for (int i = 0; i < rate; ++i)
            for (int ch = 0; ch < channels; ++ch)
                tone[std::size_t(i * channels + ch)] = float(0.5 * std::sin(2 * std::numbers::pi * 441 * i / rate));
        for (int at = 0; at < rate;) {
            const int n = std::min(3001, rate - at);
            ASSERT_TRUE((*encoder)->write(tone.data() + std::size_t(at * channels), n));
            at += n;
        }
        ASSERT_TRUE((*encoder)->finish());
        EXPECT_EQ((*encoder)->framesWritten(), rate);
        EXPECT_FALSE((*encoder)->write(tone.data(), 1)) << "closed";

        auto decoder = AudioFileDecoder::open(path);
        ASSERT_TRUE(decoder) << c.name;
        EXPECT_EQ((*decoder)->sampleRate(), rate);
        EXPECT_EQ((*decoder)->channelCount(), channels);
        EXPECT_NEAR(double((*decoder)->frameLength()), rate, rate * 0.05) << c.name;
        std::vector<float> back(std::size_t(rate * channels));
        const auto read = (*decoder)->read(back);
        ASSERT_TRUE(read);
        // The middle of the file carries the tone (AAC adds a priming delay at the start).
        double peak = 0;
        for (std::size_t i = back.size() / 4; i < back.size() * 3 / 4; ++i)
            peak = std::max(peak, double(std::abs(back[i])));
        EXPECT_NEAR(peak, 0.5, c.tolerance * 2 + 0.01) << c.name;
        if (c.format.lossless)
            EXPECT_NEAR(back[std::size_t(rate / 2 * channels)], tone[std::size_t(rate / 2 * channels)], c.tolerance);
    }
}

TEST(AudioFileEncoderTest, AFolderThatDoesNotExistIsReported) {
    const auto encoder = AudioFileEncoder::create(QStringLiteral("/nonexistent-folder/x.m4a"), {});
    ASSERT_FALSE(encoder);
    EXPECT_FALSE(encoder.error().isEmpty());
}

} // namespace
} // namespace marovelle
