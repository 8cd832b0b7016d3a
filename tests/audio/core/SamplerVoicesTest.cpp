#include "audio/core/SamplerVoices.h"

#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace marovelle {
namespace {

TEST(SamplerVoicesTest, AVoicePlaysOnceIsCutByTheNextAndReportsItsToken) {
    SamplerVoices voices;
    voices.gain.store(1.0);
    const std::vector<float> ones(100, 1.0f), twos(50, 2.0f);
    std::vector<float> l(256, 0.0f), r(256, 0.0f);
    voices.trigger(0, {ones.data(), nullptr, 100, 48000}, 7);
    voices.trigger(1, {twos.data(), twos.data(), 50, 12000}, 8);  // a quarter of the rate: four times as long
    voices.pan.store(-1.0);
    const auto violations = test::runAsRenderThread([&] { voices.render(l.data(), r.data(), 256, 48000); });
    EXPECT_TRUE(violations.clean());
    EXPECT_FLOAT_EQ(l[0], 3.0f);
    EXPECT_FLOAT_EQ(l[99], 3.0f);
    EXPECT_FLOAT_EQ(l[100], 2.0f);  // the slow voice goes on after the first ended
    EXPECT_FLOAT_EQ(l[199], 2.0f);
    EXPECT_FLOAT_EQ(l[200], 0.0f);
    EXPECT_FLOAT_EQ(r[0], 0.0f);  // panned hard left
    EXPECT_EQ(voices.finished(0), 7u);
    EXPECT_EQ(voices.finished(1), 8u);

    voices.trigger(2, {ones.data(), nullptr, 100, 48000}, 9);
    voices.render(l.data(), r.data(), 10, 48000);
    voices.trigger(2, {twos.data(), nullptr, 50, 48000}, 10);
    voices.render(l.data(), r.data(), 10, 48000);
    EXPECT_EQ(voices.finished(2), 9u) << "cut by the next trigger";
    voices.trigger(5, {ones.data(), nullptr, 100, 48000}, 11);  // no such voice
    EXPECT_EQ(voices.finished(5), 0u);
}

} // namespace
} // namespace marovelle
