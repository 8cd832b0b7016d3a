#include "audio/core/CueBus.h"

#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace marovelle {
namespace {

TEST(CueBusTest, PrimeLeavesHalfCapacityOfSilenceAtMostAndNegativeFlushes) {
    CueBus bus(16384);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(bus.write(1, 1, 1, 1));
    bus.prime(20000);
    EXPECT_EQ(bus.available(), 8192);
    std::vector<float> l(8192, 5.0f), r(8192, 5.0f), ml(8192, 5.0f), mr(8192, 5.0f);
    EXPECT_EQ(bus.read(9000, l.data(), r.data(), ml.data(), mr.data()), 8192);
    for (std::size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE(l[i] == 0 && r[i] == 0 && ml[i] == 0 && mr[i] == 0) << i;

    bus.write(1, 1, 1, 1);
    bus.prime(-5);
    EXPECT_EQ(bus.available(), 0);
    EXPECT_EQ(bus.writeIndex.load(), bus.readIndex.load());
    EXPECT_EQ(bus.writeIndex.load(), 100 + 8192 + 1);  // counters only grow
}

TEST(CueBusTest, FullRingDropsUntilTheReaderTakesAFrame) {
    CueBus bus(4);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(bus.write(float(i), 0, 0, 0));
    EXPECT_FALSE(bus.write(99, 0, 0, 0));
    float first = -1;
    EXPECT_EQ(bus.read(1, &first, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(bus.write(4, 0, 0, 0));
    std::vector<float> rest(4);
    EXPECT_EQ(bus.read(10, rest.data(), nullptr, nullptr, nullptr), 4);
    EXPECT_EQ(rest, (std::vector<float>{1, 2, 3, 4}));  // the dropped frame never appears
}

TEST(CueBusTest, WriteAndReadStayOffTheAllocator) {
    CueBus bus(CueBus::kDefaultCapacity);
    const auto violations = test::runAsRenderThread([&] {
        float l[256];
        for (int block = 0; block < 200; ++block) {
            for (int i = 0; i < 256; ++i)
                bus.write(0.1f, 0.2f, 0.3f, 0.4f);
            bus.read(256, l, nullptr, nullptr, nullptr);
        }
    });
    EXPECT_TRUE(violations.clean());
}

} // namespace
} // namespace marovelle
