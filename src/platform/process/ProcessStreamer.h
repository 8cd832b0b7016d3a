#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>

namespace marovelle {

class BackgroundWork;

// What a child process left behind: its status and the text to show or inspect.
struct ProcessResult {
    // -999 cancelled before the start, -1 could not be started, otherwise the exit
    // code, or the signal number for a program that a signal ended.
    int status = 0;
    QString errorText;

    friend bool operator==(const ProcessResult&, const ProcessResult&) = default;
};

// How the child starts, beyond its program and arguments.
struct ProcessLaunchOptions {
    // The run's `environment` is the child's whole environment: nothing is inherited
    // and nothing added.
    bool exactEnvironment = false;
    // The child's working folder; empty keeps this process's.
    QString workingDirectory;
    // Standard output and error go to the null device; nothing is read or collected.
    bool nullStreams = false;
};

// Runs one external program (never through a shell) and streams its output.
//
// Both streams are read on the runner's lane threads as soon as bytes arrive, so the
// callbacks run off the caller's thread and must hand UI work to the main thread
// themselves. Each stream's callbacks are called one at a time, with no lock of the
// streamer held.
//
// One streamer serves one run. It is always owned by a shared_ptr (create()); the run
// keeps it alive until its result is delivered, so dropping the last outside
// reference never leaves a caller waiting.
//
// Its threads come from the blocking lane of the background work, which cancels the run
// at shutdown; while the work is throttled, children start at background priority.
//
// The child is reaped only under the control lock, after it has been marked as ended,
// so pause, resume and cancel can never signal a recycled process id.
class ProcessStreamer : public std::enable_shared_from_this<ProcessStreamer> {
public:
    using OutputHandler = std::function<void(const QByteArray& chunk)>;
    using LineHandler = std::function<void(const QString& line)>;

    static constexpr int cancelledStatus = -999;
    static constexpr int launchFailedStatus = -1;
    // Standard-error lines kept for the error text while the program runs.
    static constexpr int keptErrorLines = 200;
    // Time between SIGTERM and SIGKILL after a cancel.
    static constexpr int forceKillDelayMs = 2000;
    // Off: the end of a child is watched by a waiting thread instead of a pidfd, as on
    // systems whose sandbox refuses pidfds. Switched by tests only.
    static inline std::atomic<bool> usesPidFd{true};

    using LaunchOptions = ProcessLaunchOptions;


    static std::shared_ptr<ProcessStreamer> create(BackgroundWork& work);
    ~ProcessStreamer();
    ProcessStreamer(const ProcessStreamer&) = delete;
    ProcessStreamer& operator=(const ProcessStreamer&) = delete;

    // Starts `executable` (an absolute path) with `arguments` on the blocking lane and
    // returns at once; after shutdown the run ends as cancelled before its start. `environment` is added to the inherited environment after
    // LC_ALL, PYTHONIOENCODING and PATH, so it can override them. With `onOutput`,
    // standard output goes there as raw chunks; otherwise its lines go to `onLine`,
    // like those of standard error. The future never ends without a result.
    QFuture<ProcessResult> run(const QString& executable, const QStringList& arguments,
                               const QHash<QString, QString>& environment = {},
                               OutputHandler onOutput = {}, LineHandler onLine = {},
                               const LaunchOptions& options = {});

    // Any thread, any time: before the start, while running, after the end.
    void cancel();
    void pause();
    void resume();

    // For work that follows a run and belongs to the same job: blocks while the
    // streamer is paused; false once it has been cancelled.
    bool waitWhilePaused();
    bool isCancelled() const;
    bool isPaused() const;

    // The child's process id while it has not been reaped, else 0.
    pid_t processId() const;

    // The service the run's threads come from; work that follows the run belongs there too.
    BackgroundWork& work() const { return work_; }

private:
    enum class Stream { output, error };
    struct RunSetup;

    explicit ProcessStreamer(BackgroundWork& work) : work_(work) {}

    void launch(RunSetup setup);
    // Streams both pipes to the handlers until the child has ended.
    void readOutputs(pid_t pid, int outFd, int errFd);
    void readStream(int fd, int exitFd, Stream stream);
    // Runs `task` on the blocking lane; the latch opens when it is done. None when refused.
    std::shared_ptr<std::latch> onLane(std::function<void()> task);
    void handleChunk(Stream stream, const QByteArray& chunk);
    void flushRemainders();
    void sendSignalLocked(int signal);
    void scheduleForceKill();
    // Makes the result unique: true for the one caller that may deliver it.
    bool claimResult();

    // Guards the buffers, collectedErrors and didFinish.
    mutable std::mutex lock_;
    QByteArray stdoutBuffer_;
    QByteArray stderrBuffer_;
    QStringList collectedErrors_;
    bool didFinish_ = false;

    // Guards the control fields; held during the whole start.
    mutable std::mutex controlLock_;
    std::condition_variable controlChanged_;
    bool cancelled_ = false;
    bool paused_ = false;
    bool launched_ = false;
    bool exited_ = false;  // the child has ended; it is reaped right after this is set
    bool started_ = false; // run() was called
    pid_t pid_ = 0;
    std::optional<pid_t> signalTarget_;

    OutputHandler onOutput_;
    LineHandler onLine_;
    BackgroundWork& work_;
};

}  // namespace marovelle
