#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define MV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MV_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

thread_local bool renderThread = false;
thread_local long allocationCount = 0;
thread_local long deallocationCount = 0;
thread_local long waitCount = 0;

inline void noteAllocation() {
    if (renderThread)
        ++allocationCount;
}
inline void noteRelease(const volatile void* p) {
    if (renderThread && p)
        ++deallocationCount;
}
inline void noteWait() {
    if (renderThread)
        ++waitCount;
}

// Resolved on first use; two threads racing here store the same pointer.
template <typename Fn>
Fn next(std::atomic<Fn>& cache, const char* name) {
    Fn fn = cache.load(std::memory_order_acquire);
    if (!fn) {
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        cache.store(fn, std::memory_order_release);
    }
    return fn;
}

#define MV_FORWARD(name, signature)                                     \
    using name##_fn = signature;                                        \
    std::atomic<name##_fn> name##_real{nullptr};                        \
    name##_fn real_##name() { return next(name##_real, #name); }

MV_FORWARD(pthread_mutex_lock, int (*)(pthread_mutex_t*))
MV_FORWARD(pthread_mutex_trylock, int (*)(pthread_mutex_t*))
MV_FORWARD(pthread_mutex_timedlock, int (*)(pthread_mutex_t*, const struct timespec*))
MV_FORWARD(pthread_rwlock_rdlock, int (*)(pthread_rwlock_t*))
MV_FORWARD(pthread_rwlock_wrlock, int (*)(pthread_rwlock_t*))
MV_FORWARD(pthread_cond_wait, int (*)(pthread_cond_t*, pthread_mutex_t*))
MV_FORWARD(pthread_cond_timedwait, int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*))
MV_FORWARD(pthread_spin_lock, int (*)(pthread_spinlock_t*))
MV_FORWARD(sem_wait, int (*)(sem_t*))
MV_FORWARD(nanosleep, int (*)(const struct timespec*, struct timespec*))
MV_FORWARD(clock_nanosleep, int (*)(clockid_t, int, const struct timespec*, struct timespec*))
MV_FORWARD(sched_yield, int (*)())

#undef MV_FORWARD

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* m) {
    noteWait();
    return real_pthread_mutex_lock()(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
    noteWait();
    return real_pthread_mutex_trylock()(m);
}
int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) {
    noteWait();
    return real_pthread_mutex_timedlock()(m, t);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    noteWait();
    return real_pthread_rwlock_rdlock()(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    noteWait();
    return real_pthread_rwlock_wrlock()(l);
}
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    noteWait();
    return real_pthread_cond_wait()(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
    noteWait();
    return real_pthread_cond_timedwait()(c, m, t);
}
int pthread_spin_lock(pthread_spinlock_t* l) {
    noteWait();
    return real_pthread_spin_lock()(l);
}
int sem_wait(sem_t* s) {
    noteWait();
    return real_sem_wait()(s);
}
int nanosleep(const struct timespec* d, struct timespec* r) {
    noteWait();
    return real_nanosleep()(d, r);
}
int clock_nanosleep(clockid_t c, int f, const struct timespec* d, struct timespec* r) {
    noteWait();
    return real_clock_nanosleep()(c, f, d, r);
}
int sched_yield() {
    noteWait();
    return real_sched_yield()();
}

} // extern "C"

#ifdef MV_ADDRESS_SANITIZER

// AddressSanitizer owns malloc and operator new, and replacing them under it breaks its
// bookkeeping; it reports every allocation and release to these hooks instead. GCC ships
// no header for the call.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));

namespace {
void onAllocation(const volatile void*, size_t) { noteAllocation(); }
void onRelease(const volatile void* p) { noteRelease(p); }
} // namespace

#else

// glibc's own allocator entry points, so the hooks below need no dlsym for malloc.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

void* allocate(std::size_t size) {
    noteAllocation();
    if (void* p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    noteAllocation();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    noteAllocation();
    return __libc_realloc(p, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    noteAllocation();
    if (alignment % sizeof(void*) != 0 || !std::has_single_bit(alignment))
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    noteRelease(p);
    __libc_free(p);
}

} // extern "C"

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    noteAllocation();
    return __libc_malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    noteAllocation();
    return __libc_malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    noteAllocation();
    return __libc_memalign(static_cast<std::size_t>(a), size ? size : 1);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    noteAllocation();
    return __libc_memalign(static_cast<std::size_t>(a), size ? size : 1);
}

void operator delete(void* p) noexcept {
    noteRelease(p);
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    noteRelease(p);
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    noteRelease(p);
    __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    noteRelease(p);
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    noteRelease(p);
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    noteRelease(p);
    __libc_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    noteRelease(p);
    __libc_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    noteRelease(p);
    __libc_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    noteRelease(p);
    __libc_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    noteRelease(p);
    __libc_free(p);
}

#endif // MV_ADDRESS_SANITIZER

namespace marovelle::test {

RealtimeViolations runAsRenderThread(const std::function<void()>& work) {
#ifdef MV_ADDRESS_SANITIZER
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease) != 0;
    if (!hooked)
        std::abort();
#endif
    RealtimeViolations result;
    std::thread render([&] {
        allocationCount = deallocationCount = waitCount = 0;
        renderThread = true;
        work();
        renderThread = false;
        result = {allocationCount, deallocationCount, waitCount};
    });
    render.join();
    return result;
}

} // namespace marovelle::test
