#include "audio/core/RealtimePeak.h"
#include "audio/core/RealtimeQueue.h"
#include "audio/core/RealtimeValue.h"
#include "audio/core/SequenceLocked.h"

#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>

namespace marovelle {
namespace {

TEST(RealtimeQueueTest, FullQueueRefusesAndKeepsOrder) {
    RealtimeQueue<int> queue(4);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(queue.push(i));
    EXPECT_FALSE(queue.push(5));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(queue.pop(), i);
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_EQ(queue.peek(), std::nullopt);
}

TEST(RealtimeQueueTest, CapacityIsRaisedToPowerOfTwo) {
    EXPECT_EQ(RealtimeQueue<int>(5).capacity(), 8);
    EXPECT_EQ(RealtimeQueue<int>(512).capacity(), 512);
    EXPECT_EQ(RealtimeQueue<int>(0).capacity(), 1);
}

TEST(RealtimeQueueTest, PeekLeavesElementForPop) {
    RealtimeQueue<int> queue(4);
    queue.push(7);
    queue.push(8);
    EXPECT_EQ(queue.peek(), 7);
    EXPECT_EQ(queue.pop(), 7);
    EXPECT_EQ(queue.peek(), 8);
}

TEST(RealtimeQueueTest, FifoAcrossManyWrapsBetweenTwoThreads) {
    RealtimeQueue<std::int64_t> queue(16);
    constexpr std::int64_t count = 200000;
    std::thread producer([&] {
        for (std::int64_t i = 0; i < count;)
            if (queue.push(i))
                ++i;
    });
    std::int64_t expected = 0;
    bool ordered = true;
    while (expected < count) {
        if (auto value = queue.pop()) {
            ordered = ordered && *value == expected;
            ++expected;
        }
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(queue.pop(), std::nullopt);
}

struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    Counted(const Counted&) { ++alive; }
    Counted(Counted&&) noexcept { ++alive; }
    ~Counted() { --alive; }
};

TEST(RealtimeQueueTest, DestructionDestroysQueuedElementsOnce) {
    Counted::alive = 0;
    {
        RealtimeQueue<Counted> queue(8);
        for (int i = 0; i < 5; ++i)
            queue.push(Counted{});
        queue.pop();
        EXPECT_EQ(Counted::alive, 4);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(RealtimeQueueTest, PushAndPopStayOffTheAllocator) {
    RealtimeQueue<std::array<double, 4>> queue(64);
    const auto violations = test::runAsRenderThread([&] {
        for (int round = 0; round < 1000; ++round) {
            queue.push({1, 2, 3, 4});
            queue.peek();
            queue.pop();
        }
    });
    EXPECT_TRUE(violations.clean());
}

struct Wide {
    std::uint64_t a, b, c, d, e, f, g;
};

TEST(SequenceLockedTest, ReaderOnlySeesWholeWrites) {
    SequenceLocked<Wide> cell(Wide{});
    std::atomic<bool> done{false};
    test::RealtimeViolations writerViolations;
    std::thread writer([&] {
        writerViolations = test::runAsRenderThread([&] {
            for (std::uint64_t v = 1; v <= 300000; ++v)
                cell.write(Wide{v, v, v, v, v, v, v});
        });
        done = true;
    });
    bool whole = true;
    std::uint64_t last = 0;
    bool monotonic = true;
    while (!done) {
        const Wide w = cell.read();
        whole = whole && w.a == w.b && w.b == w.c && w.c == w.d && w.d == w.e && w.e == w.f && w.f == w.g;
        monotonic = monotonic && w.a >= last;
        last = w.a;
    }
    writer.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(cell.read().g, 300000u);
    EXPECT_TRUE(writerViolations.clean());
}

TEST(RealtimeValueTest, StoresEveryDoubleExactly) {
    const double cases[] = {0.0, -0.0, 0.65, -1.0, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max()};
    RealtimeValue cell(0.65);
    EXPECT_EQ(cell.load(), 0.65);
    for (double value : cases) {
        cell.store(value);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cell.load()), std::bit_cast<std::uint64_t>(value)) << value;
    }
}

TEST(RealtimePeakTest, HoldsHighestUntilTaken) {
    RealtimePeak peak;
    peak.raise(0.3f);
    peak.raise(0.2f);
    peak.raise(std::nanf(""));
    EXPECT_EQ(peak.take(), 0.3f);
    EXPECT_EQ(peak.take(), 0.0f);
    peak.raise(0.5f);
    EXPECT_EQ(peak.take(), 0.5f);
}

} // namespace
} // namespace marovelle
