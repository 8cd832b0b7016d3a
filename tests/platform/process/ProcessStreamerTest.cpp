#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/process/ProcessDataCollector.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/process/ToolDiscovery.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {
namespace {

const QString shell = QStringLiteral("/bin/sh");

// Lines handed to onLine, from whichever thread.
struct Lines {
    std::mutex lock;
    QStringList lines;

    ProcessStreamer::LineHandler handler() {
        return [this](const QString& line) {
            std::lock_guard guard(lock);
            lines.append(line);
        };
    }
    QStringList all() {
        std::lock_guard guard(lock);
        return lines;
    }
};

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The state letter of /proc/<pid>/stat: 'T' while stopped.
char processState(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : '?';
}

class ProcessStreamerTest : public ::testing::Test {
protected:
    ProcessResult runScript(const QString& script, Lines* lines = nullptr,
                            const QHash<QString, QString>& environment = {}) {
        return ProcessStreamer::create(work)
            ->run(shell, {QStringLiteral("-c"), script}, environment, {},
                  lines ? lines->handler() : ProcessStreamer::LineHandler{})
            .result();
    }
    // A program that ignores SIGTERM, once it runs.
    QFuture<ProcessResult> runIgnoringTerm(ProcessStreamer& streamer) {
        auto lines = std::make_shared<Lines>();
        QFuture<ProcessResult> future = streamer.run(
            shell, {QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo ready; while :; do sleep 0.05; done")}, {},
            {}, [lines](const QString& line) { lines->handler()(line); });
        EXPECT_TRUE(waitFor([&] { return !lines->all().isEmpty(); }));
        return future;
    }

    BackgroundWork work;
};

TEST_F(ProcessStreamerTest, CutsLinesAtCrAndLfAcrossChunks) {
    Lines lines;
    // CR LF ends one line, a line split over two writes arrives once and whole,
    // invalid UTF-8 is dropped, and the unterminated last line still arrives.
    const ProcessResult result = runScript(
        QStringLiteral("printf 'a\\r\\nb\\n'; printf 'hel'; sleep 0.2; printf 'lo\\rnext\\n';"
                       "printf '\\377\\376\\n'; printf 'gr\\303\\274n\\n'; printf tail"),
        &lines);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(lines.all(), (QStringList{"a", "b", "hello", "next", QStringLiteral("grün"), "tail"}));
    // Standard output's last unterminated line stands in the error text too.
    EXPECT_EQ(result.errorText, QStringLiteral("tail"));
}

TEST_F(ProcessStreamerTest, KeepsTheLast200ErrorLines) {
    Lines lines;
    const ProcessResult result = runScript(
        QStringLiteral("i=1; while [ $i -le 500 ]; do echo \"line $i\" >&2; i=$((i+1)); done; printf end >&2"),
        &lines);
    EXPECT_EQ(lines.all().size(), 501);
    const QStringList kept = result.errorText.split(u'\n');
    // 200 complete lines, then the unterminated remainder beyond the limit.
    ASSERT_EQ(kept.size(), 201);
    EXPECT_EQ(kept.first(), QStringLiteral("line 301"));
    EXPECT_EQ(kept.at(199), QStringLiteral("line 500"));
    EXPECT_EQ(kept.last(), QStringLiteral("end"));
}

TEST_F(ProcessStreamerTest, RawOutputGoesUncutToOnOutput) {
    ProcessDataCollector collector;
    Lines lines;
    auto streamer = ProcessStreamer::create(work);
    const ProcessResult result =
        streamer
            ->run(shell, {QStringLiteral("-c"), QStringLiteral("printf 'x\\ny\\r\\n\\377\\000z'; echo err >&2")}, {},
                  [&](const QByteArray& chunk) { collector.append(chunk); }, lines.handler())
            .result();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(collector.buffer(), QByteArray("x\ny\r\n\377\0z", 8));
    EXPECT_EQ(lines.all(), QStringList{QStringLiteral("err")});
    EXPECT_EQ(result.errorText, QStringLiteral("err"));
}

TEST_F(ProcessStreamerTest, ReportsExitCodesSignalsAndStartFailures) {
    EXPECT_EQ(runScript(QStringLiteral("echo bad >&2; exit 3")), (ProcessResult{3, QStringLiteral("bad")}));
    EXPECT_EQ(runScript(QStringLiteral("kill -9 $$")).status, 9);

    auto streamer = ProcessStreamer::create(work);
    const ProcessResult missing = streamer->run(QStringLiteral("/nonexistent/tool"), {}).result();
    EXPECT_EQ(missing, (ProcessResult{-1, QStringLiteral("No such file or directory")}));

    auto notExecutable = ProcessStreamer::create(work);
    EXPECT_EQ(notExecutable->run(QStringLiteral("/etc/hostname"), {}).result().status, -1);
}

TEST_F(ProcessStreamerTest, PassesArgumentsWithoutAShell) {
    Lines lines;
    auto streamer = ProcessStreamer::create(work);
    const QStringList arguments{QStringLiteral("%s\\n"), QStringLiteral("a  b"), QStringLiteral("$HOME; echo x"),
                                QStringLiteral("'\"`id`\"'"), QString()};
    const ProcessResult result =
        streamer->run(QStringLiteral("/usr/bin/printf"), arguments, {}, {}, lines.handler()).result();
    EXPECT_EQ(result.status, 0);
    // The empty argument arrives too, as an empty line, which is skipped.
    EXPECT_EQ(lines.all(), arguments.mid(1, 3));
}

TEST_F(ProcessStreamerTest, ChildEnvironment) {
    Lines lines;
    const QString script = QStringLiteral("echo \"$PATH\"; echo \"$LC_ALL\"; echo \"$PYTHONIOENCODING\"; echo \"$EXTRA\"");
    runScript(script, &lines, {{QStringLiteral("EXTRA"), QStringLiteral("yes")}});
    EXPECT_EQ(lines.all(), (QStringList{childSearchPath(), "C.UTF-8", "utf-8", "yes"}));

    // The caller's entries override the computed ones.
    Lines overridden;
    runScript(script, &overridden,
              {{QStringLiteral("PATH"), QStringLiteral("/custom")}, {QStringLiteral("LC_ALL"), QStringLiteral("C")}});
    EXPECT_EQ(overridden.all().mid(0, 2), (QStringList{"/custom", "C"}));

    // Standard input is the null device: a reader sees its end at once.
    Lines input;
    runScript(QStringLiteral("cat; echo done"), &input);
    EXPECT_EQ(input.all(), QStringList{QStringLiteral("done")});
}

TEST_F(ProcessStreamerTest, ExactEnvironmentWorkingFolderAndNullStreams) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProcessStreamer::LaunchOptions options;
    options.exactEnvironment = true;
    options.workingDirectory = dir.path();
    options.nullStreams = true;
    Lines lines;
    // Whatever the child prints goes nowhere; what it sees is kept in files.
    const QString script = QStringLiteral(
        "tr '\\0' '\\n' < /proc/$$/environ > env.txt; pwd -P > pwd.txt; echo out; echo err >&2; exit 4");
    auto streamer = ProcessStreamer::create(work);
    const ProcessResult result =
        streamer->run(shell, {QStringLiteral("-c"), script}, {{QStringLiteral("ONLY"), QStringLiteral("this one")}},
                      {}, lines.handler(), options)
            .result();
    EXPECT_EQ(result, (ProcessResult{4, QString()}));
    EXPECT_TRUE(lines.all().isEmpty());
    const auto read = [&](const char* name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(file.readAll());
    };
    EXPECT_EQ(read("env.txt").split(u'\n', Qt::SkipEmptyParts), QStringList{QStringLiteral("ONLY=this one")});
    EXPECT_EQ(read("pwd.txt").trimmed(), QDir(dir.path()).canonicalPath());

    // A working folder that cannot be entered fails the start.
    options.workingDirectory = dir.filePath(QStringLiteral("missing"));
    auto missing = ProcessStreamer::create(work);
    const ProcessResult failed =
        missing->run(shell, {QStringLiteral("-c"), QStringLiteral("exit 0")}, {}, {}, {}, options).result();
    EXPECT_EQ(failed.status, ProcessStreamer::launchFailedStatus);
    EXPECT_FALSE(failed.errorText.isEmpty());
}

TEST_F(ProcessStreamerTest, PauseBeforeStartHoldsTheStartUntilResume) {
    Lines lines;
    auto streamer = ProcessStreamer::create(work);
    streamer->pause();
    QFuture<ProcessResult> future =
        streamer->run(shell, {QStringLiteral("-c"), QStringLiteral("echo started")}, {}, {}, lines.handler());
    QThread::msleep(300);
    EXPECT_FALSE(future.isFinished());
    EXPECT_EQ(streamer->processId(), 0);
    EXPECT_TRUE(lines.all().isEmpty());
    streamer->resume();
    EXPECT_EQ(future.result().status, 0);
    EXPECT_EQ(lines.all(), QStringList{QStringLiteral("started")});
}

TEST_F(ProcessStreamerTest, CancelBeforeStartNeverStartsTheProgram) {
    const QString marker = QStringLiteral("%1/cancelled-start-marker").arg(QDir::tempPath());
    QFile::remove(marker);
    const ProcessResult cancelled{-999, QStringLiteral("Abgebrochen")};

    auto paused = ProcessStreamer::create(work);
    paused->pause();
    QFuture<ProcessResult> future =
        paused->run(QStringLiteral("/usr/bin/touch"), {marker});
    QThread::msleep(100);
    paused->cancel();
    EXPECT_EQ(future.result(), cancelled);

    auto early = ProcessStreamer::create(work);
    early->cancel();
    EXPECT_EQ(early->run(QStringLiteral("/usr/bin/touch"), {marker}).result(), cancelled);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ProcessStreamerTest, PauseAndResumeStopAndContinueTheProgram) {
    Lines lines;
    auto streamer = ProcessStreamer::create(work);
    QFuture<ProcessResult> future = streamer->run(
        shell, {QStringLiteral("-c"), QStringLiteral("while :; do echo tick; sleep 0.02; done")}, {}, {},
        lines.handler());
    ASSERT_TRUE(waitFor([&] { return !lines.all().isEmpty(); }));
    const pid_t pid = streamer->processId();
    ASSERT_GT(pid, 0);

    streamer->resume();  // without a pause: nothing
    EXPECT_FALSE(streamer->isPaused());
    streamer->pause();
    streamer->pause();  // a second pause: nothing more
    EXPECT_TRUE(waitFor([&] { return processState(pid) == 'T'; }));
    EXPECT_TRUE(streamer->isPaused());
    QThread::msleep(50);  // lets the reader take what was written before the stop
    const qsizetype ticksWhilePaused = lines.all().size();
    QThread::msleep(200);
    EXPECT_EQ(lines.all().size(), ticksWhilePaused);

    streamer->resume();
    EXPECT_TRUE(waitFor([&] { return processState(pid) != 'T'; }));
    EXPECT_TRUE(waitFor([&] { return lines.all().size() > ticksWhilePaused; }));

    // Cancelling a paused program still ends it: SIGTERM comes with SIGCONT.
    streamer->pause();
    ASSERT_TRUE(waitFor([&] { return processState(pid) == 'T'; }));
    streamer->cancel();
    EXPECT_EQ(future.result().status, 15);
    EXPECT_EQ(streamer->processId(), 0);
    // After the end, control calls change nothing and signal nobody.
    streamer->pause();
    streamer->resume();
    streamer->cancel();
    EXPECT_TRUE(streamer->isCancelled());
}

TEST_F(ProcessStreamerTest, CancelKillsAProgramThatIgnoresTerm) {
    auto streamer = ProcessStreamer::create(work);
    QFuture<ProcessResult> future = runIgnoringTerm(*streamer);
    ASSERT_FALSE(future.isFinished());
    QElapsedTimer timer;
    timer.start();
    streamer->cancel();
    EXPECT_EQ(future.result().status, 9);
    EXPECT_GE(timer.elapsed(), 1900);
}

TEST_F(ProcessStreamerTest, ResultComesWhenTheProgramEndsEvenIfAGrandchildKeepsItsPipes) {
    Lines lines;
    auto streamer = ProcessStreamer::create(work);
    QFuture<ProcessResult> future = streamer->run(
        shell, {QStringLiteral("-c"), QStringLiteral("sleep 8 & echo started")}, {}, {}, lines.handler());
    ASSERT_TRUE(waitFor([&] { return future.isFinished(); }, 5000));
    EXPECT_EQ(future.result().status, 0);
    EXPECT_EQ(lines.all(), QStringList{QStringLiteral("started")});
}

TEST_F(ProcessStreamerTest, CancelReachesAProgramThatClosedItsStreams) {
    auto streamer = ProcessStreamer::create(work);
    QFuture<ProcessResult> future = streamer->run(
        shell, {QStringLiteral("-c"), QStringLiteral("echo bye >&2; exec >&- 2>&-; while :; do sleep 0.05; done")});
    ASSERT_TRUE(waitFor([&] { return streamer->processId() != 0; }));
    QThread::msleep(200);
    streamer->pause();
    EXPECT_TRUE(waitFor([&] { return processState(streamer->processId()) == 'T'; }));
    streamer->cancel();
    EXPECT_EQ(future.result(), (ProcessResult{15, QStringLiteral("bye")}));
}

// Where pidfds are refused, a waiting thread watches for the end instead.
TEST_F(ProcessStreamerTest, WorksWithoutPidFds) {
    struct Restore {
        ~Restore() { ProcessStreamer::usesPidFd = true; }
    } restore;
    ProcessStreamer::usesPidFd = false;
    Lines lines;
    EXPECT_EQ(runScript(QStringLiteral("echo out; echo err >&2; exit 4"), &lines), (ProcessResult{4, "err"}));
    EXPECT_EQ(lines.all().size(), 2);

    auto grandchild = ProcessStreamer::create(work);
    QFuture<ProcessResult> detached =
        grandchild->run(shell, {QStringLiteral("-c"), QStringLiteral("sleep 8 & echo started")});
    EXPECT_TRUE(waitFor([&] { return detached.isFinished(); }, 5000));

    auto running = ProcessStreamer::create(work);
    QFuture<ProcessResult> future = running->run(
        shell, {QStringLiteral("-c"), QStringLiteral("exec >&- 2>&-; while :; do sleep 0.05; done")});
    ASSERT_TRUE(waitFor([&] { return running->processId() != 0; }));
    QThread::msleep(100);
    running->cancel();
    EXPECT_EQ(future.result().status, 15);
}

TEST_F(ProcessStreamerTest, RunKeepsTheStreamerAliveUntilItsResult) {
    Lines lines;
    QFuture<ProcessResult> future;
    {
        auto streamer = ProcessStreamer::create(work);
        future = streamer->run(shell, {QStringLiteral("-c"), QStringLiteral("sleep 0.2; echo late")}, {}, {},
                               lines.handler());
    }
    EXPECT_EQ(future.result().status, 0);
    EXPECT_EQ(lines.all(), QStringList{QStringLiteral("late")});
}

TEST_F(ProcessStreamerTest, CooperativeWorkWaitsWhilePausedAndStopsOnCancel) {
    auto streamer = ProcessStreamer::create(work);
    EXPECT_TRUE(streamer->waitWhilePaused());
    streamer->pause();
    std::atomic<int> answer = -1;
    std::thread worker([&] { answer = streamer->waitWhilePaused() ? 1 : 0; });
    QThread::msleep(100);
    EXPECT_EQ(answer.load(), -1);
    streamer->cancel();
    worker.join();
    EXPECT_EQ(answer.load(), 0);
}

TEST_F(ProcessStreamerTest, ThrottledWorkStartsChildrenAtBackgroundPriority) {
    // The child's niceness, field 19 of its stat line.
    const auto niceness = [&] {
        Lines lines;
        EXPECT_EQ(runScript(QStringLiteral("cut -d' ' -f19 /proc/$$/stat"), &lines).status, 0);
        return lines.all().value(0).toInt();
    };
    const int normal = niceness();
    work.setThrottled(true);
    EXPECT_EQ(niceness(), std::min(normal + 10, 19));
    work.setThrottled(false);
    EXPECT_EQ(niceness(), normal);
}

TEST_F(ProcessStreamerTest, ShutdownEndsRunningChildrenAndLaterRunsEndBeforeTheirStart) {
    auto streamer = ProcessStreamer::create(work);
    QFuture<ProcessResult> stubborn = runIgnoringTerm(*streamer);
    ASSERT_FALSE(stubborn.isFinished());
    work.shutdown();
    // Joined: the result is there as soon as shutdown returns; quitting gives no grace period.
    ASSERT_TRUE(stubborn.isFinished());
    EXPECT_EQ(stubborn.result().status, 9);

    auto late = ProcessStreamer::create(work);
    EXPECT_EQ(late->run(QStringLiteral("/bin/true"), {}).result().status, ProcessStreamer::cancelledStatus);
    EXPECT_TRUE(late->isCancelled());
}

TEST_F(ProcessStreamerTest, AStreamerRunsOnce) {
    auto streamer = ProcessStreamer::create(work);
    EXPECT_EQ(streamer->run(QStringLiteral("/bin/true"), {}).result().status, 0);
    EXPECT_EQ(streamer->run(QStringLiteral("/bin/true"), {}).result().status, -1);
}

}  // namespace
}  // namespace marovelle
