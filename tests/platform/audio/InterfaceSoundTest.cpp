#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/InterfaceSound.h"

namespace marovelle {
namespace {

QByteArray glass() {
    QFile f(QStringLiteral(MAROVELLE_SOURCE_DIR "/resources/sounds/Glass.wav"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(InterfaceSound, GlassIsAShortChimeThatEndsInSilence) {
    const auto clip = InterfaceSound::decodeWav(glass());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 44100);
    const double seconds = double(clip->samples.size()) / clip->sampleRate;
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 1.5);
    float peak = 0;
    for (float s : clip->samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 0.95f);
    // No click at either end.
    EXPECT_LT(std::abs(clip->samples.front()), 0.01f);
    EXPECT_LT(std::abs(clip->samples.back()), 0.001f);
}

TEST(InterfaceSound, RefusesWhatIsNotPlainSixteenBitPCM) {
    const QByteArray good = glass();
    ASSERT_FALSE(good.isEmpty());
    QByteArray floatFormat = good;
    floatFormat[20] = 3;  // IEEE float
    QByteArray cut = good.left(60);
    QByteArray hugeChunk = good;
    hugeChunk[40] = char(0xFF), hugeChunk[41] = char(0xFF), hugeChunk[42] = char(0xFF), hugeChunk[43] = char(0x7F);
    for (const QByteArray& bytes : {QByteArray(), QByteArray("RIFF\0\0\0\0WAVE", 12), floatFormat, hugeChunk,
                                    QByteArray("not a wave file at all")}) {
        EXPECT_FALSE(InterfaceSound::decodeWav(bytes));
    }
    // A cut-off data chunk is refused rather than read past its end.
    EXPECT_FALSE(InterfaceSound::decodeWav(cut));
}

}  // namespace
}  // namespace marovelle
