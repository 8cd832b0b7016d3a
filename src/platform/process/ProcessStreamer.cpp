#include "platform/process/ProcessStreamer.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QPromise>
#include <QStringDecoder>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text/TextLookup.h"
#include "platform/process/ToolDiscovery.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

namespace {

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the file descriptors it holds when it goes out of scope.
struct FdGuard {
    std::vector<int> fds;
    ~FdGuard() {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

// Lines between LF or CR separators; empty lines and lines that are not valid UTF-8
// are skipped, and an unfinished last line stays in `buffer`.
QStringList cutLines(QByteArray& buffer, const QByteArray& chunk) {
    buffer.append(chunk);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < buffer.size(); ++i) {
        const char c = buffer.at(i);
        if (c != '\n' && c != '\r')
            continue;
        if (i > start) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString line = decoder.decode(QByteArrayView(buffer).sliced(start, i - start));
            if (!decoder.hasError())
                lines.append(std::move(line));
        }
        start = i + 1;
    }
    buffer.remove(0, start);
    return lines;
}

std::optional<QString> decodeRemainder(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

enum class ReadOutcome { data, nothingNow, end };

// Reads whatever the pipe holds at this moment.
ReadOutcome readAvailable(int fd, QByteArray& chunk) {
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) != 0 || available <= 0)
        available = 4096;
    chunk.resize(available);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n > 0) {
            chunk.truncate(n);
            return ReadOutcome::data;
        }
        if (n == 0)
            return ReadOutcome::end;
        if (errno == EINTR)
            continue;
        // A read error ends the stream.
        return errno == EAGAIN ? ReadOutcome::nothingNow : ReadOutcome::end;
    }
}

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

struct ProcessStreamer::RunSetup {
    QString executable;
    QStringList arguments;
    QHash<QString, QString> environment;
    LaunchOptions options;
    QPromise<ProcessResult> promise;
};

std::shared_ptr<ProcessStreamer> ProcessStreamer::create(BackgroundWork& work) {
    return std::shared_ptr<ProcessStreamer>(new ProcessStreamer(work));
}

ProcessStreamer::~ProcessStreamer() = default;

QFuture<ProcessResult> ProcessStreamer::run(const QString& executable, const QStringList& arguments,
                                            const QHash<QString, QString>& environment,
                                            OutputHandler onOutput, LineHandler onLine, const LaunchOptions& options) {
    RunSetup setup{executable, arguments, environment, options, QPromise<ProcessResult>()};
    QFuture<ProcessResult> future = setup.promise.future();
    setup.promise.start();
    {
        std::lock_guard control(controlLock_);
        if (started_) {
            // A streamer is never started twice.
            setup.promise.addResult(ProcessResult{launchFailedStatus, systemErrorText(EALREADY)});
            setup.promise.finish();
            return future;
        }
        started_ = true;
    }
    onOutput_ = std::move(onOutput);
    onLine_ = std::move(onLine);
    // Shared, so that the promise survives work the lane refuses.
    auto shared = std::make_shared<RunSetup>(std::move(setup));
    const bool started = work_.runBlocking([self = shared_from_this(), shared] { self->launch(std::move(*shared)); },
                                           [weak = weak_from_this()] {
                                               if (auto self = weak.lock())
                                                   self->cancel();
                                           });
    if (!started) {
        // The application is quitting: the run ends before its start.
        {
            std::lock_guard control(controlLock_);
            cancelled_ = true;
        }
        claimResult();
        shared->promise.addResult(ProcessResult{cancelledStatus, localizedText(QStringLiteral("Abgebrochen"))});
        shared->promise.finish();
    }
    return future;
}

void ProcessStreamer::launch(RunSetup setup) {
    auto deliver = [&](const ProcessResult& result) {
        setup.promise.addResult(result);
        setup.promise.finish();
    };

    const bool readsStreams = !setup.options.nullStreams;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (readsStreams && (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)) {
        const int error = errno;
        FdGuard{{outPipe[0], outPipe[1], errPipe[0], errPipe[1]}};
        {
            std::lock_guard guard(lock_);
            didFinish_ = true;
        }
        deliver({launchFailedStatus, systemErrorText(error)});
        return;
    }
    FdGuard readEnds{{outPipe[0], errPipe[0]}};
    FdGuard writeEnds{{outPipe[1], errPipe[1]}};

    QProcessEnvironment environment;
    if (!setup.options.exactEnvironment) {
        environment = QProcessEnvironment::systemEnvironment();
        // en_US.UTF-8 is often not generated on Linux; C.UTF-8 always exists and gives
        // the same UTF-8 output with English messages and '.' decimals.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
        environment.insert(QStringLiteral("PATH"), childSearchPath());
    }
    for (auto it = setup.environment.cbegin(); it != setup.environment.cend(); ++it)
        environment.insert(it.key(), it.value());

    const QByteArray path = QFile::encodeName(setup.executable);
    std::vector<QByteArray> argumentBytes;
    argumentBytes.push_back(path);
    for (const QString& argument : std::as_const(setup.arguments))
        argumentBytes.push_back(argument.toUtf8());
    std::vector<QByteArray> environmentBytes;
    for (const QString& entry : environment.toStringList())
        environmentBytes.push_back(entry.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argumentBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& e : environmentBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (readsStreams) {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Applied in the child before the program starts; a folder that cannot be entered
    // fails the start like a missing program.
    const QByteArray workingDirectory = QFile::encodeName(setup.options.workingDirectory);
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling, whatever this process blocks or
    // ignores (an ignored SIGPIPE would keep a tool writing into a closed pipe).
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    struct SpawnCleanup {
        posix_spawn_file_actions_t* a;
        posix_spawnattr_t* b;
        ~SpawnCleanup() {
            posix_spawn_file_actions_destroy(a);
            posix_spawnattr_destroy(b);
        }
    } spawnCleanup{&actions, &attributes};

    pid_t pid = 0;
    {
        std::unique_lock control(controlLock_);
        controlChanged_.wait(control, [&] { return !paused_ || cancelled_; });
        if (cancelled_) {
            {
                std::lock_guard guard(lock_);
                didFinish_ = true;
            }
            control.unlock();
            deliver({cancelledStatus, localizedText(QStringLiteral("Abgebrochen"))});
            return;
        }
        const auto spawn = [&] {
            return ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), envp.data());
        };
        int spawnError = 0;
        if (work_.throttled()) {
            // Linux keeps the nice value per thread and the child takes its spawning
            // thread's, so a thread that lowered its own priority spawns it: lowering the
            // child's afterwards let it run its first moments at full priority.
            std::thread spawner([&] {
                ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + 10);
                spawnError = spawn();
            });
            spawner.join();
        } else {
            spawnError = spawn();
        }
        if (spawnError != 0) {
            control.unlock();
            if (claimResult())
                deliver({launchFailedStatus, systemErrorText(spawnError)});
            return;
        }
        launched_ = true;
        pid_ = pid;
        const pid_t group = ::getpgid(pid);
        signalTarget_ = (group == pid && group != ::getpgrp()) ? -pid : pid;
    }
    if (readsStreams) {
        writeEnds.fds.clear();
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        readOutputs(pid, outPipe[0], errPipe[0]);
    }

    // A program may close its streams and run on: wait for its end outside the control
    // lock, so that pause and cancel still reach it meanwhile. WNOWAIT leaves it
    // unreaped until it is marked as ended below.
    {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
    }

    int status = 0;
    {
        std::lock_guard control(controlLock_);
        siginfo_t info{};
        int rc;
        while ((rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED)) != 0 && errno == EINTR) {
        }
        if (rc == 0)
            status = info.si_status;  // exit code, or the number of the ending signal
        exited_ = true;
        pid_ = 0;
    }
    controlChanged_.notify_all();

    flushRemainders();
    QString errorText;
    {
        std::lock_guard guard(lock_);
        if (didFinish_)
            return;
        didFinish_ = true;
        errorText = collectedErrors_.join(u'\n');
    }
    deliver({status, errorText});
}

void ProcessStreamer::readOutputs(pid_t pid, int outFd, int errFd) {
    for (int fd : {outFd, errFd})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    // Readable once the child has ended. Without pidfds a waiter marks the end through a
    // pipe; it waits with WNOWAIT, so the child stays unreaped until below.
    FdGuard exitFds;
    std::shared_ptr<std::latch> waiter;
    int exitFd = usesPidFd.load() ? openPidFd(pid) : -1;
    if (exitFd >= 0) {
        exitFds.fds.push_back(exitFd);
    } else {
        int notify[2];
        if (::pipe2(notify, O_CLOEXEC) != 0) {
            notify[0] = notify[1] = -1;
        }
        exitFds.fds = {notify[0], notify[1]};
        exitFd = notify[0];
        waiter = onLane([pid, writeFd = notify[1]] {
            siginfo_t info{};
            while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
            }
            const char byte = 1;
            if (writeFd >= 0)
                (void)!::write(writeFd, &byte, 1);
        });
        if (!waiter)
            exitFd = -1;  // the readers then stop at the end of their streams
    }

    const std::shared_ptr<std::latch> errorReader =
        onLane([this, fd = errFd, exitFd] { readStream(fd, exitFd, Stream::error); });
    if (!errorReader) {
        // Without a second reader a program could block on a full error pipe while
        // its output is read: end it, then read both streams here.
        std::lock_guard control(controlLock_);
        sendSignalLocked(SIGKILL);
    }
    readStream(outFd, exitFd, Stream::output);
    if (errorReader)
        errorReader->wait();
    else
        readStream(errFd, exitFd, Stream::error);

    // The waiter ends with the child; the end is waited for here so it can be joined.
    if (waiter) {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        waiter->wait();
    }
}

std::shared_ptr<std::latch> ProcessStreamer::onLane(std::function<void()> task) {
    auto done = std::make_shared<std::latch>(1);
    const bool started = work_.runBlocking([task = std::move(task), done] {
        task();
        done->count_down();
    });
    return started ? done : nullptr;
}

bool ProcessStreamer::claimResult() {
    std::lock_guard guard(lock_);
    if (didFinish_)
        return false;
    didFinish_ = true;
    return true;
}

void ProcessStreamer::readStream(int fd, int exitFd, Stream stream) {
    QByteArray chunk;
    pollfd fds[2] = {{fd, POLLIN, 0}, {exitFd, POLLIN, 0}};
    const nfds_t count = exitFd >= 0 ? 2 : 1;
    for (;;) {
        const int ready = ::poll(fds, count, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0) {
            const ReadOutcome outcome = readAvailable(fd, chunk);
            if (outcome == ReadOutcome::end)
                return;
            if (outcome == ReadOutcome::data) {
                handleChunk(stream, chunk);
                continue;
            }
        }
        if (count > 1 && fds[1].revents != 0) {
            // The child has ended, so everything it wrote is in the pipe already. Take
            // that and stop, rather than waiting for an end of file that a surviving
            // grandchild holding the pipe might never give.
            while (readAvailable(fd, chunk) == ReadOutcome::data)
                handleChunk(stream, chunk);
            return;
        }
    }
}

void ProcessStreamer::handleChunk(Stream stream, const QByteArray& chunk) {
    if (stream == Stream::output && onOutput_) {
        onOutput_(chunk);
        return;
    }
    QStringList lines;
    {
        std::lock_guard guard(lock_);
        if (stream == Stream::output) {
            lines = cutLines(stdoutBuffer_, chunk);
        } else {
            lines = cutLines(stderrBuffer_, chunk);
            collectedErrors_.append(lines);
            if (collectedErrors_.size() > keptErrorLines)
                collectedErrors_.remove(0, collectedErrors_.size() - keptErrorLines);
        }
    }
    if (onLine_)
        for (const QString& line : std::as_const(lines))
            onLine_(line);
}

void ProcessStreamer::flushRemainders() {
    QStringList remainders;
    {
        std::lock_guard guard(lock_);
        // Both unfinished last lines count for the error text, the output's first.
        for (QByteArray* buffer : {&stdoutBuffer_, &stderrBuffer_}) {
            if (auto text = decodeRemainder(*buffer))
                remainders.append(*text);
            buffer->clear();
        }
        collectedErrors_.append(remainders);
    }
    if (onLine_)
        for (const QString& line : std::as_const(remainders))
            onLine_(line);
}

void ProcessStreamer::sendSignalLocked(int signal) {
    if (launched_ && !exited_ && signalTarget_)
        ::kill(*signalTarget_, signal);
}

void ProcessStreamer::cancel() {
    bool running = false;
    {
        std::lock_guard control(controlLock_);
        cancelled_ = true;
        if (launched_ && !exited_) {
            running = true;
            sendSignalLocked(SIGTERM);
            // A stopped program can only act on the termination once it runs again.
            sendSignalLocked(SIGCONT);
        }
    }
    controlChanged_.notify_all();
    if (running)
        scheduleForceKill();
}

void ProcessStreamer::scheduleForceKill() {
    const bool scheduled = work_.runBlocking([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        std::unique_lock control(self->controlLock_);
        if (!self->controlChanged_.wait_for(control, std::chrono::milliseconds(forceKillDelayMs),
                                            [&] { return self->exited_; }))
            self->sendSignalLocked(SIGKILL);
    });
    if (!scheduled) {
        // The application is quitting and waits for this child: no grace period.
        std::lock_guard control(controlLock_);
        sendSignalLocked(SIGKILL);
    }
}

void ProcessStreamer::pause() {
    std::lock_guard control(controlLock_);
    if (cancelled_ || paused_)
        return;
    paused_ = true;
    sendSignalLocked(SIGSTOP);
}

void ProcessStreamer::resume() {
    {
        std::lock_guard control(controlLock_);
        if (cancelled_ || !paused_)
            return;
        paused_ = false;
        sendSignalLocked(SIGCONT);
    }
    controlChanged_.notify_all();
}

bool ProcessStreamer::waitWhilePaused() {
    std::unique_lock control(controlLock_);
    controlChanged_.wait(control, [&] { return !paused_ || cancelled_; });
    return !cancelled_;
}

bool ProcessStreamer::isCancelled() const {
    std::lock_guard control(controlLock_);
    return cancelled_;
}

bool ProcessStreamer::isPaused() const {
    std::lock_guard control(controlLock_);
    return paused_;
}

pid_t ProcessStreamer::processId() const {
    std::lock_guard control(controlLock_);
    return pid_;
}

}  // namespace marovelle
