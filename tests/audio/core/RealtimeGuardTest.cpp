#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace marovelle::test {
namespace {

// The guard must itself catch what it is there to catch, or every test using it proves nothing.
TEST(RealtimeGuardTest, CatchesAllocationReleaseAndLocks) {
    EXPECT_TRUE(runAsRenderThread([] {
                    volatile double x = 1;
                    x = x * 2;
                }).clean());

    const RealtimeViolations vector = runAsRenderThread([] {
        std::vector<int> values;
        values.push_back(1);
    });
    EXPECT_GE(vector.allocations, 1);
    EXPECT_GE(vector.deallocations, 1);

    const RealtimeViolations cMalloc = runAsRenderThread([] {
        void* volatile p = std::malloc(32);
        std::free(p);
    });
    EXPECT_EQ(cMalloc.allocations, 1);
    EXPECT_EQ(cMalloc.deallocations, 1);

    // Every way in, as each takes its own path through the allocator (and the sanitizer's).
    // The pointer passes through a volatile so the compiler keeps each pair.
    struct alignas(64) Block {
        char bytes[64];
    };
    static void* volatile kept = nullptr;
    const struct {
        const char* name;
        void (*work)();
    } entries[] = {
        {"calloc", [] { kept = std::calloc(4, 8); std::free(kept); }},
        {"realloc", [] { kept = std::realloc(nullptr, 16); kept = std::realloc(kept, 4096); std::free(kept); }},
        {"aligned_alloc", [] { kept = std::aligned_alloc(64, 64); std::free(kept); }},
        {"new[]", [] { kept = new char[8]; delete[] static_cast<char*>(kept); }},
        {"aligned new", [] { kept = new Block; delete static_cast<Block*>(kept); }},
    };
    for (const auto& entry : entries) {
        const RealtimeViolations caught = runAsRenderThread(entry.work);
        EXPECT_GE(caught.allocations, 1) << entry.name;
        EXPECT_GE(caught.deallocations, 1) << entry.name;
    }

    static std::mutex mutex;
    const RealtimeViolations locked = runAsRenderThread([] { std::lock_guard lock(mutex); });
    EXPECT_EQ(locked.waits, 1);
    EXPECT_EQ(locked.allocations, 0);
}

TEST(RealtimeGuardTest, OtherThreadsAreNotCounted) {
    auto value = std::make_unique<int>(1);  // this thread is not flagged
    EXPECT_TRUE(runAsRenderThread([&] { *value += 1; }).clean());
}

} // namespace
} // namespace marovelle::test
