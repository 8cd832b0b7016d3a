#include "audio/core/RecorderRing.h"

#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace marovelle {
namespace {

TEST(RecorderRingTest, AFullRingDropsWhatDoesNotFitAndCountsIt) {
    RecorderRing ring;
    std::vector<float> left(1024, 0.25f), right(1024, -0.5f);
    ring.capture(left.data(), right.data(), 1024);
    EXPECT_EQ(ring.captured(), 0) << "idle until begun";

    ring.begin();
    const auto violations = test::runAsRenderThread([&] {
        for (std::int64_t filled = 0; filled + 1024 <= RecorderRing::kCapacity - 500; filled += 1024)
            ring.capture(left.data(), right.data(), 1024);
    });
    EXPECT_TRUE(violations.clean());
    const std::int64_t before = ring.captured();
    ASSERT_EQ(RecorderRing::kCapacity - ring.waiting(), 500 + (RecorderRing::kCapacity - 500) % 1024);
    ring.capture(left.data(), right.data(), 1024);  // fills up
    ring.capture(left.data(), right.data(), 1024);  // nothing fits
    EXPECT_EQ(ring.waiting(), RecorderRing::kCapacity);
    EXPECT_EQ(ring.captured() - before + ring.dropped(), 2048);
    EXPECT_EQ(ring.dropped(), 2048 - (RecorderRing::kCapacity - before));

    std::vector<float> out(2 * 8192);
    ASSERT_EQ(ring.take(out.data(), 8192), 8192);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], -0.5f);
    ring.capture(left.data(), nullptr, 1);  // one channel fills both sides
    ring.end();
    ring.capture(left.data(), right.data(), 1024);
    std::int64_t taken = 0;
    while (const int n = ring.take(out.data(), 8192))
        taken += n;
    EXPECT_EQ(taken, RecorderRing::kCapacity - 8192 + 1);
    EXPECT_EQ(out[2 * ((taken - 1) % 8192) + 1], 0.25f);
}

} // namespace
} // namespace marovelle
