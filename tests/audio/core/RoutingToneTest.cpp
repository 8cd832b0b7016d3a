#include "audio/core/RoutingTone.h"

#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace marovelle {
namespace {

struct Channels {
    Channels(int count, int frames) : data(count, std::vector<float>(frames, 9.0f)) {
        for (auto& c : data)
            pointers.push_back(c.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

TEST(RoutingToneTest, LengthsAtCommonRates) {
    const auto at48 = RoutingTone::Parameters::forRouting(48000, false, false, 2);
    EXPECT_EQ(at48.total, 25920);
    EXPECT_EQ(at48.period, 8640);
    EXPECT_EQ(at48.burst, 5280);
    const auto at44 = RoutingTone::Parameters::forRouting(44100, false, false, 2);
    EXPECT_EQ(at44.total, 23814);
    EXPECT_EQ(at44.period, 7938);
    EXPECT_EQ(at44.burst, 4851);
    EXPECT_EQ(RoutingTone::targetFromRaw(0), std::nullopt);
    EXPECT_EQ(RoutingTone::targetFromRaw(2), RoutingTone::Target::phones);
}

TEST(RoutingToneTest, ThreeBurstsOnTheMasterPairThenSilence) {
    RoutingTone tone;
    const auto p = RoutingTone::Parameters::forRouting(48000, false, false, 2);
    tone.start(RoutingTone::Target::master, 48000);
    Channels out(4, 26000);
    bool silent = false;
    tone.render(p, 26000, out.pointers.data(), 4, silent);
    EXPECT_FALSE(silent);
    EXPECT_EQ(tone.remaining(), 0);
    const auto& m = out.data[0];
    EXPECT_EQ(out.data[1], m);
    EXPECT_EQ(out.data[2], std::vector<float>(26000, 0.0f));
    EXPECT_EQ(out.data[3], std::vector<float>(26000, 0.0f));
    float peak = 0;
    for (float s : m)
        peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, 0.22f);
    EXPECT_GT(peak, 0.2f);
    for (const int start : {0, 8640, 17280}) {
        EXPECT_EQ(m[start], 0.0f) << start;
        EXPECT_LT(std::abs(m[start + 5279]), 1e-5f) << start;  // envelope falls back toward 0
        EXPECT_EQ(m[start + 5280], 0.0f) << start;              // gap between bursts
    }
    EXPECT_EQ(m[25919 - 10], 0.0f);
    EXPECT_EQ(m[25925], 0.0f);

    bool idle = false;
    Channels after(2, 16);
    tone.render(p, 16, after.pointers.data(), 2, idle);
    EXPECT_TRUE(idle);
}

TEST(RoutingToneTest, SplitUsesOneSideEachAndOffCancelsPhones) {
    const auto split = RoutingTone::Parameters::forRouting(48000, true, false, 0);
    for (const auto& [target, loud, quiet] : {std::tuple{RoutingTone::Target::master, 0, 1},
                                              std::tuple{RoutingTone::Target::phones, 1, 0}}) {
        RoutingTone tone;
        tone.start(target, 48000);
        Channels out(2, 2000);
        bool silent = false;
        tone.render(split, 2000, out.pointers.data(), 2, silent);
        EXPECT_NE(out.data[loud][1000], 0.0f);
        EXPECT_EQ(out.data[quiet], std::vector<float>(2000, 0.0f));
    }

    const auto off = RoutingTone::Parameters::forRouting(48000, false, true, 2);
    RoutingTone tone;
    tone.start(RoutingTone::Target::phones, 48000);
    Channels out(2, 512);
    bool silent = false;
    tone.render(off, 512, out.pointers.data(), 2, silent);
    EXPECT_FALSE(silent);
    EXPECT_EQ(tone.remaining(), 0);
    EXPECT_EQ(out.data[0], std::vector<float>(512, 0.0f));
}

TEST(RoutingToneTest, RestartBeginsAgainAndRenderStaysOffTheAllocator) {
    RoutingTone tone;
    const auto p = RoutingTone::Parameters::forRouting(48000, false, false, 2);
    tone.start(RoutingTone::Target::phones, 48000);
    Channels first(4, 3000), second(4, 3000);
    bool silent = false;
    const auto violations = test::runAsRenderThread([&] { tone.render(p, 3000, first.pointers.data(), 4, silent); });
    EXPECT_TRUE(violations.clean());
    EXPECT_NE(first.data[2][100], 0.0f);
    EXPECT_EQ(first.data[0], std::vector<float>(3000, 0.0f));
    tone.start(RoutingTone::Target::phones, 48000);
    tone.render(p, 3000, second.pointers.data(), 4, silent);
    EXPECT_EQ(first.data[2], second.data[2]);
}

} // namespace
} // namespace marovelle
