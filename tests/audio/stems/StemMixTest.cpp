#include "audio/stems/StemMixState.h"
#include "audio/stems/StemAudio.h"
#include "audio/stems/StemWaveforms.h"

#include <gtest/gtest.h>

#include <vector>

namespace marovelle {
namespace {

TEST(StemWaveformsTest, PeaksPerTenMillisecondBin) {
    std::vector<float> samples(size_t(44101) * 8, 0.f);
    samples[44100 * 8 + 3] = -0.8f;  // drums right in the last frame, left silent
    samples[5 * 8 + 0] = 0.25f;
    const StemWaveforms w = StemWaveforms::compute(samples.data(), 44101, 44100);
    ASSERT_EQ(w.peaks.size(), 101u);
    EXPECT_DOUBLE_EQ(w.secondsPerBin, 0.01);
    EXPECT_NEAR(w.duration, 1.0000226757, 1e-9);
    EXPECT_EQ(w.peaks[100], (std::array<float, 4>{0.f, 0.8f, 0.f, 0.f}));
    EXPECT_EQ(w.peaks[0][0], 0.25f);
    EXPECT_EQ(StemWaveforms::compute(samples.data(), 3, 50).peaks.size(), 3u);
    const StemWaveforms empty = StemWaveforms::compute(nullptr, 0, 48000);
    EXPECT_TRUE(empty.peaks.empty());
    EXPECT_EQ(empty.duration, 0);
    EXPECT_NE(empty.id, w.id);
}

TEST(StemMixStateTest, SoloReturnsToTheMixAndMuteRemembersTheLevel) {
    using G = StemMixState::Gains;
    StemMixState s;
    s.setGain(StemAudio::Part(0), 0.6f);
    s.setGain(StemAudio::Part(0), 0.f);
    EXPECT_EQ(s.remembered[0], 0.6f);  // a pad press brings this back

    s = {};
    s.setGain(StemAudio::Part(0), 0.5f);
    s.toggleSolo(StemAudio::Part(0));
    EXPECT_EQ(s.gains, (G{0.5f, 0, 0, 0}));
    s.toggleSolo(StemAudio::Part(0));
    EXPECT_EQ(s.gains, (G{0.5f, 1, 1, 1}));
    EXPECT_FALSE(s.solo || s.beforeSolo);

    s = {};
    s.remembered[0] = 0.9f;
    s.gains = {0, 1, 1, 1};
    s.toggleSolo(StemAudio::Part(0));
    EXPECT_EQ(s.gains, (G{0.9f, 0, 0, 0}));
    s.toggleSolo(StemAudio::Part(1));  // the solo moves; the first saved mix stays
    EXPECT_EQ(s.gains, (G{0, 1, 0, 0}));
    s.toggleSolo(StemAudio::Part(1));
    EXPECT_EQ(s.gains, (G{0, 1, 1, 1}));

    s = {};
    s.toggleSolo(StemAudio::Part(2));
    s.setGain(StemAudio::Part(2), 0.4f);
    s.toggleSolo(StemAudio::Part(2));
    EXPECT_EQ(s.gains, (G{1, 1, 0.4f, 1}));
    s.toggleSolo(StemAudio::Part(2));
    s.setGain(StemAudio::Part(1), 0.3f);  // another part's knob ends the solo first
    EXPECT_EQ(s.gains, (G{1, 0.3f, 0.4f, 1}));
    EXPECT_FALSE(s.solo);

    s.remembered[0] = 0.7f;
    s.toggleSolo(StemAudio::Part(3));
    s.replaceGains({0, 1, 1, 1});
    EXPECT_EQ(s.remembered[0], 0.7f);
    EXPECT_FALSE(s.solo || s.beforeSolo);
}

}  // namespace
}  // namespace marovelle
