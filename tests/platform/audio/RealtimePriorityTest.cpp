#include "platform/audio/RealtimePriority.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <thread>

namespace marovelle {
namespace {

TEST(RealtimePriorityTest, AThreadIsRaisedWhereThePlatformAllowsAndSaysSoWhenNot) {
    EXPECT_EQ(RealtimePriority::promote(0), RenderPriority::unknown);
    EXPECT_TRUE(RealtimePriority::problem(RenderPriority::fifo).isEmpty());
    EXPECT_FALSE(RealtimePriority::problem(RenderPriority::refused).isEmpty());

    std::atomic<std::int64_t> id{0};
    std::atomic<bool> done{false};
    std::atomic<int> policy{-1};
    std::thread worker([&] {
        id = RealtimePriority::currentThread();
        while (!done)
            std::this_thread::yield();
        policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    });
    while (id == 0)
        std::this_thread::yield();
    const RenderPriority outcome = RealtimePriority::promote(id);
    done = true;
    worker.join();
    EXPECT_NE(outcome, RenderPriority::unknown);
    EXPECT_NE(outcome, RenderPriority::host) << "a plain thread starts with normal scheduling";
    const bool realtime = policy == SCHED_FIFO || policy == SCHED_RR;
    EXPECT_EQ(realtime, outcome != RenderPriority::refused);
}

} // namespace
} // namespace marovelle
