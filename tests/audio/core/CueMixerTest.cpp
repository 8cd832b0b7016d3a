#include "audio/core/CueMixer.h"
#include "audio/core/CueResampler.h"

#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace marovelle {
namespace {

struct Output {
    explicit Output(int channels, int frames) : data(channels, std::vector<float>(frames, 7.0f)) {
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

void fill(CueBus& bus, int frames, float cue, float main) {
    for (int i = 0; i < frames; ++i)
        bus.write(cue, cue, main, main);
}

TEST(CueMixerTest, SoftClipValues) {
    EXPECT_NEAR(CueMixer::clip(1.0f), 0.945f, 5e-5);
    EXPECT_FLOAT_EQ(CueMixer::clip(0.89f), 0.89f);
    EXPECT_NEAR(CueMixer::clip(1.5f), 0.9832f, 5e-5);
    EXPECT_NEAR(CueMixer::clip(-2.0f), -0.9901f, 5e-5);
    EXPECT_LT(CueMixer::clip(5.0f), 1.0f);
    EXPECT_FLOAT_EQ(CueMixer::clip(-0.3f), -0.3f);
}

TEST(CueMixerTest, MixBlendsPreListenAgainstMasterWithEqualPower) {
    struct Case {
        double mix;
        float expected;  // cue 0.2, main 0.4, level 1 (after the first block)
    };
    for (const Case& c : {Case{0, 0.2f}, Case{1, 0.4f}, Case{0.5, 0.70710678f * 0.6f}, Case{-3, 0.2f}}) {
        CueBus a(1024), b(1024);
        CueMixer mixer({&a, &b});
        mixer.mix.store(c.mix);
        mixer.volume.store(1.0);
        auto node = mixer.makeNode(48000, 0, false);
        Output out(2, 64);
        fill(a, 128, 0.1f, 0.2f);
        fill(b, 128, 0.1f, 0.2f);
        node->render(64, out.pointers.data(), 2);
        node->render(64, out.pointers.data(), 2);
        EXPECT_NEAR(out.data[0][10], c.expected, 1e-5) << c.mix;
        EXPECT_NEAR(out.data[1][63], c.expected, 1e-5) << c.mix;
    }
}

TEST(CueMixerTest, NewNodeFadesInAndVolumeIsClamped) {
    for (const auto& [set, applied] : {std::pair{2.0, 1.5f}, std::pair{-1.0, 0.0f}, std::pair{0.8, 0.8f}}) {
        CueBus bus(1024);
        CueMixer mixer({&bus});
        mixer.mix.store(1.0);
        mixer.volume.store(set);
        auto node = mixer.makeNode(48000, 0, false);
        fill(bus, 100, 0, 0.5f);
        Output out(2, 100);
        node->render(100, out.pointers.data(), 2);
        EXPECT_NEAR(out.data[0][0], CueMixer::clip(0.5f * applied / 100), 1e-6);
        EXPECT_NEAR(out.data[0][99], CueMixer::clip(0.5f * applied), 1e-6);
        EXPECT_FLOAT_EQ(mixer.currentGain(), applied);
        // Every rebuild starts from silence again.
        mixer.makeNode(48000, 0, false);
        EXPECT_EQ(mixer.currentGain(), 0.0f);
    }
}

TEST(CueMixerTest, WritesItsPairZerosElsewhereAndSkipsMissingBuffers) {
    CueBus bus(1024);
    CueMixer mixer({&bus});
    mixer.volume.store(1.0);
    mixer.mix.store(0.0);
    auto node = mixer.makeNode(48000, 2, false);
    for (int i = 0; i < 64; ++i)
        bus.write(0.1f, -0.1f, 0, 0);
    Output out(4, 64);
    out.pointers[1] = nullptr;
    EXPECT_EQ(node->render(64, out.pointers.data(), 4), 0);
    EXPECT_EQ(out.data[0], std::vector<float>(64, 0.0f));
    EXPECT_EQ(out.data[1], std::vector<float>(64, 7.0f));  // untouched
    EXPECT_NEAR(out.data[2][63], 0.1f, 1e-6);
    EXPECT_NEAR(out.data[3][63], -0.1f, 1e-6);

    // Empty buses: silence on the pair too, never stale data.
    Output again(4, 64);
    node->render(64, again.pointers.data(), 4);
    for (const auto& channel : again.data)
        EXPECT_EQ(channel, std::vector<float>(64, 0.0f));
}

TEST(CueMixerTest, MonoPutsTheSameSumOnEveryChannel) {
    CueBus bus(1024);
    CueMixer mixer({&bus});
    mixer.volume.store(1.0);
    mixer.mix.store(0.0);
    auto node = mixer.makeNode(48000, 0, true);
    fill(bus, 64, 0, 0);
    for (int i = 0; i < 64; ++i)
        bus.write(0.4f, 0.2f, 0, 0);
    Output out(2, 64);
    node->render(64, out.pointers.data(), 2);
    node->render(64, out.pointers.data(), 2);
    EXPECT_EQ(out.data[0], out.data[1]);
    EXPECT_NEAR(out.data[0][20], 0.3f, 1e-6);
}

TEST(CueMixerTest, AShortBusFeedsOnlyTheFirstFrames) {
    CueBus bus(1024);
    CueMixer mixer({&bus});
    mixer.volume.store(1.0);
    mixer.mix.store(0.0);
    auto node = mixer.makeNode(48000, 0, false);
    Output warm(2, 16);
    node->render(16, warm.pointers.data(), 2);
    fill(bus, 10, 0.5f, 0);
    Output out(2, 32);
    node->render(32, out.pointers.data(), 2);
    EXPECT_NEAR(out.data[0][9], 0.5f, 1e-6);
    EXPECT_EQ(out.data[0][10], 0.0f);
    EXPECT_EQ(bus.available(), 0);
}

TEST(CueMixerTest, RequestsBeyondTheScratchAreSilentPastIt) {
    CueBus bus(16384);
    CueMixer mixer({&bus});
    mixer.volume.store(1.0);
    mixer.mix.store(0.0);
    auto node = mixer.makeNode(48000, 0, false);
    fill(bus, 10000, 0.5f, 0);
    Output out(2, 9000);
    node->render(9000, out.pointers.data(), 2);
    EXPECT_NEAR(out.data[0][8191], 0.5f, 1e-6);
    EXPECT_EQ(out.data[0][8192], 0.0f);
    EXPECT_EQ(out.data[1][8999], 0.0f);
    EXPECT_EQ(bus.available(), 10000 - 8192);
}

TEST(CueMixerTest, PrimingDelaysByTheLimiterLookAheadAtMost50Ms) {
    EXPECT_EQ(CueMixer::primeFrames(std::nullopt, 48000), 0);
    EXPECT_EQ(CueMixer::primeFrames(0.005, 48000), 240);
    EXPECT_EQ(CueMixer::primeFrames(0.2, 48000), 2400);
    EXPECT_EQ(CueMixer::primeFrames(-1, 48000), 0);
    EXPECT_EQ(CueMixer::primeFrames(0.5 / 44100, 44100), 1);  // halves away from zero
    CueBus a(16384), b(16384);
    fill(a, 100, 1, 1);
    CueMixer mixer({&a, &b});
    mixer.primeBuses(0.01, 48000);
    EXPECT_EQ(a.available(), 480);
    EXPECT_EQ(b.available(), 480);
    mixer.primeBuses(std::nullopt, 48000);
    EXPECT_EQ(a.available(), 0);
}

TEST(CueMixerTest, ResamplerOnlyForADifferentRate) {
    CueBus bus(1024);
    CueMixer mixer({&bus});
    EXPECT_EQ(mixer.makeNode(48000, 0, false)->resampler(), nullptr);
    EXPECT_EQ(mixer.makeNode(48000, 0, false, 48000 * (1 + 1e-10))->resampler(), nullptr);
    EXPECT_EQ(mixer.makeNode(0, 0, false, 48000)->resampler(), nullptr);
    const auto node = mixer.makeNode(44100, 0, false, 48000);
    ASSERT_NE(node->resampler(), nullptr);
    EXPECT_DOUBLE_EQ(node->resampler()->ratio(), 48000.0 / 44100.0);
}

TEST(CueResamplerTest, CapacitiesAndConsumptionPerBlock) {
    EXPECT_EQ(CueResampler(48000.0 / 44100.0).capacity(), 1123);
    EXPECT_EQ(CueResampler(44100.0 / 48000.0).capacity(), 949);

    CueBus bus(16384);
    CueResampler resampler(48000.0 / 44100.0);
    std::vector<CueBus*> buses{&bus};
    std::vector<float> l(1024), r(1024);
    std::int64_t consumed = 0;
    for (int block = 0; block < 100; ++block) {
        fill(bus, 1200, 0, 0);
        const std::int64_t before = bus.readIndex.load();
        resampler.fill(buses, 1, 0, l.data(), r.data(), 1024);
        const std::int64_t taken = bus.readIndex.load() - before;
        EXPECT_TRUE(taken == 1114 || taken == 1115) << taken;
        consumed += taken;
        bus.prime(0);
    }
    EXPECT_NEAR(double(consumed) / 100, 1114.56, 0.02);
}

TEST(CueResamplerTest, EmptyBusesGiveSilenceAndStillAdvance) {
    CueBus bus(1024);
    CueResampler resampler(48000.0 / 44100.0);
    std::vector<CueBus*> buses{&bus};
    std::vector<float> l(512, 0), r(512, 0);
    resampler.fill(buses, 1, 0, l.data(), r.data(), 512);
    EXPECT_EQ(l, std::vector<float>(512, 0.0f));
    const double need = 1.0 + resampler.ratio() * 512;
    EXPECT_DOUBLE_EQ(resampler.position(), need - (std::floor(need) - 1));
}

TEST(CueResamplerTest, ConvertsASineAndStartsFromZeroHistory) {
    // 48 kHz decks into a 44.1 kHz output: a 1 kHz tone stays a 1 kHz tone at the output rate.
    CueBus bus(16384);
    std::vector<CueBus*> buses{&bus};
    CueResampler resampler(48000.0 / 44100.0);
    std::int64_t written = 0;
    std::vector<float> l(4096, 0), r(4096, 0);
    for (int i = 0; i < 5000; ++i, ++written) {
        const float v = 0.5f * float(std::sin(2 * M_PI * 1000 * double(written) / 48000));
        bus.write(v, v, 0, 0);
    }
    resampler.fill(buses, 1, 0, l.data(), r.data(), 4096);
    EXPECT_NEAR(l[0], 0.0f, 1e-6);  // interpolates against the zero history
    double worst = 0;
    for (int j = 200; j < 4000; ++j) {
        // Output frame j sits at input position 1 + ratio·j within a window whose slot 4 holds input 0.
        const double inputPos = 1.0 + resampler.ratio() * j - 4.0;
        const double expected = 0.5 * std::sin(2 * M_PI * 1000 * inputPos / 48000);
        worst = std::max(worst, std::abs(l[j] - expected));
    }
    EXPECT_LT(worst, 2e-3);
}

TEST(CueMixerTest, RenderWithResamplerAndPreviewStaysOffTheAllocator) {
    CueBus a(16384), b(16384);
    CueMixer mixer({&a, &b});
    mixer.volume.store(1.2);
    auto node = mixer.makeNode(44100, 2, false, 48000);
    Output out(4, 512);
    const auto violations = test::runAsRenderThread([&] {
        for (int block = 0; block < 400; ++block) {
            fill(a, 560, 0.3f, 0.4f);
            fill(b, 560, -0.3f, 0.1f);
            node->render(512, out.pointers.data(), 4);
        }
    });
    EXPECT_TRUE(violations.clean());
}

} // namespace
} // namespace marovelle
