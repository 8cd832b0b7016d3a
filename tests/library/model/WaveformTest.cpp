#include <gtest/gtest.h>

#include <QUuid>

#include <cmath>
#include <vector>

#include "library/model/Waveform.h"

namespace marovelle {
namespace {

TEST(WaveformTest, PointRulesNormaliseToThePercentile) {
    // Raw levels 1 ... 480: the reference is the value at sorted index 471 (472), so the
    // nine loudest points reach 1.
    std::vector<float> raw(480);
    for (int i = 0; i < 480; ++i)
        raw[size_t(i)] = float(480 - i);
    const Waveform w = Waveform::fromRawPoints(raw, raw, std::vector<float>(480, 0), std::vector<float>(480, 0));
    EXPECT_FALSE(w.id.isNull());
    EXPECT_FALSE(w.loudness);
    int full = 0;
    for (float a : w.amplitude)
        full += a == 1.0f ? 1 : 0;
    EXPECT_EQ(full, 9);
    EXPECT_FLOAT_EQ(w.amplitude[479], std::pow(1.0f / 472.0f, 0.75f));
    EXPECT_EQ(w.low[0], 1.0f);

    // Band weights: mid counts 1.8 times, high 3 times.
    const Waveform bands = Waveform::fromRawPoints({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1});
    EXPECT_FLOAT_EQ(bands.low[0], 1 / 5.8f);
    EXPECT_FLOAT_EQ(bands.mid[0], 1.8f / 5.8f);
    EXPECT_FLOAT_EQ(bands.high[0], 3 / 5.8f);
    EXPECT_NE(Waveform::fromRawPoints({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}).id, bands.id);
}

TEST(WaveformTest, ReducedMergesRangesOfPoints) {
    Waveform w{.id = QUuid::createUuid(), .amplitude = {}, .low = {}, .mid = {}, .high = {}, .loudness = {}};
    for (int i = 0; i < 10; ++i) {
        w.amplitude.push_back(float(i) / 10);
        w.low.push_back(float(i) / 20);
        w.mid.push_back(0.5f);
        w.high.push_back(0.5f - float(i) / 20);
    }
    const Waveform r = w.reduced(3);
    EXPECT_NE(r.id, w.id);
    // Ranges 0..<3, 3..<6, 6..<10.
    EXPECT_EQ(r.amplitude, (std::vector<float>{0.2f, 0.5f, 0.9f}));
    ASSERT_EQ(r.low.size(), 3u);
    EXPECT_FLOAT_EQ(r.low[0], 0.05f);
    EXPECT_FLOAT_EQ(r.low[2], 0.375f);
    EXPECT_FLOAT_EQ(r.high[2], 0.125f);
    ASSERT_TRUE(r.loudness);
    EXPECT_FLOAT_EQ((*r.loudness)[0], std::sqrt((0.01f + 0.04f) / 3));
    EXPECT_FLOAT_EQ((*r.loudness)[2], std::sqrt((0.36f + 0.49f + 0.64f + 0.81f) / 4));

    for (int n : {0, -1, 10, 11}) {
        const Waveform same = w.reduced(n);
        EXPECT_EQ(same.id, w.id) << n;
        EXPECT_EQ(same.amplitude, w.amplitude) << n;
        EXPECT_EQ(same.loudness, w.amplitude) << n;
    }
    EXPECT_EQ(w.reduced(9).amplitude.size(), 9u);

    // Band curves shorter than the amplitude are never read past their end.
    Waveform ragged = w;
    ragged.high.resize(4);
    EXPECT_EQ(ragged.reduced(2).amplitude.size(), 2u);
}

}  // namespace
}  // namespace marovelle
