#pragma once

#include <functional>

namespace marovelle::test {

// What a piece of code did on the render thread that the render path must never do.
struct RealtimeViolations {
    long allocations = 0;
    long deallocations = 0;
    long waits = 0;  // mutex, rwlock, condition, semaphore, spin lock, sleep or yield

    bool clean() const { return allocations == 0 && deallocations == 0 && waits == 0; }
};

// Runs `work` on a fresh thread flagged as a render thread and counts every allocation
// (operator new, malloc, calloc, realloc, the aligned ones), every release (delete, free) and
// every lock or wait. The hooks live in this test program only and pass everything through
// unchanged; under AddressSanitizer the allocations are counted through its allocator hooks.
RealtimeViolations runAsRenderThread(const std::function<void()>& work);

} // namespace marovelle::test
