#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

namespace marovelle {

// The one home for work off the main thread, owned by the application and handed down.
//
// Three kinds of thread, all owned here and joined by `shutdown`:
// - the normal pool, one thread per core, for work someone waits for;
// - the idle pool, whose threads run at idle scheduling from their start and are reused
//   (an unprivileged thread can never leave idle scheduling, so no task ever shares a
//   thread with work of normal priority);
// - the blocking lane, one thread per task and as many as needed, for work that waits
//   for a long time (a child process's readers), so it never holds a pool thread.
//
// While throttled, background tasks go to the idle pool and the process runner starts
// children at background priority.
class BackgroundWork : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool throttled READ throttled WRITE setThrottled NOTIFY throttledChanged)
public:
    enum class Priority {
        // Someone waits for the result (a deck loading, a dialog): the normal pool.
        normal,
        // Helper work of imports and analyses: the normal pool, the idle pool while throttled.
        background,
        // Always the idle pool.
        idle,
    };

    struct Options {
        // 0: one thread per core.
        int normalThreads = 0;
        int idleThreads = 0;
    };

    explicit BackgroundWork(QObject* parent = nullptr);
    explicit BackgroundWork(Options options, QObject* parent = nullptr);
    // Shuts down.
    ~BackgroundWork() override;

    // Runs `work` on a pool; the future carries its result. A future cancelled before the
    // work started skips it. After shutdown the work is refused: the future is cancelled.
    template <typename Work>
    auto run(Priority priority, Work work) -> QFuture<std::invoke_result_t<Work&>>;

    // Runs `work` on a pool and hands its result to `done` through a queued call on the
    // thread of `context` (call from that thread). Nothing is delivered once `context` is
    // gone, nor for work refused or dropped at shutdown.
    template <typename Work, typename Done>
    void run(Priority priority, Work work, QObject* context, Done done);

    // Runs `work` on the blocking lane. `stop`, if given, is called at shutdown while the
    // work still runs, to make it end soon. False when refused after shutdown.
    bool runBlocking(std::function<void()> work, std::function<void()> stop = {});

    // Any thread.
    bool throttled() const { return m_throttled.load(std::memory_order_relaxed); }
    // Main thread. Work already started keeps its priority.
    void setThrottled(bool throttled);

    // Refuses work from now on, drops what has not started on the pools (its futures are
    // cancelled), stops what the blocking lane accepted and waits for every task to end.
    // Call on the main thread, with no task waiting for it.
    void shutdown();
    bool isShutDown() const;

signals:
    void throttledChanged(bool throttled);

private:
    template <typename F>
    class Task final : public QRunnable {
    public:
        explicit Task(F f) : m_f(std::move(f)) {}
        void run() override { m_f(); }

    private:
        F m_f;
    };

    template <typename F>
    static std::unique_ptr<QRunnable> task(F f) {
        return std::make_unique<Task<F>>(std::move(f));
    }

    // False, and `task` destroyed, when refused.
    bool submit(Priority priority, std::unique_ptr<QRunnable> task);

    QThreadPool m_normal;
    QThreadPool m_idle;
    QThreadPool m_lane;
    std::atomic<bool> m_throttled{false};

    mutable std::mutex m_lock;  // guards the fields below
    bool m_shutDown = false;
    quint64 m_nextBlocking = 0;
    std::map<quint64, std::function<void()>> m_stops;
};

template <typename Work>
auto BackgroundWork::run(Priority priority, Work work) -> QFuture<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    QPromise<Result> promise;
    QFuture<Result> future = promise.future();
    promise.start();
    submit(priority, task([promise = std::move(promise), work = std::move(work)]() mutable {
        if (!promise.isCanceled()) {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise.addResult(work());
        }
        promise.finish();
    }));
    return future;
}

template <typename Work, typename Done>
void BackgroundWork::run(Priority priority, Work work, QObject* context, Done done) {
    using Result = std::invoke_result_t<Work&>;
    // A watcher that lives and dies with the context never reaches a deleted receiver.
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        const QFuture<Result> future = watcher->future();
        watcher->deleteLater();
        if (future.isCanceled())
            return;
        if constexpr (std::is_void_v<Result>)
            done();
        else if (future.resultCount() > 0)
            done(future.result());
    });
    watcher->setFuture(run(priority, std::move(work)));
}

}  // namespace marovelle
