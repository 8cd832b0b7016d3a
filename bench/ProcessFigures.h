#pragma once

// Whole-process figures for the benchmarks that set a command-line tool beside us: one child
// run's wall time, CPU time and output, optionally held to one core; this process's peak memory.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sched.h>
#include <sys/resource.h>

#include <optional>

namespace marovelle::bench {

struct ChildRun {
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system of the child and its threads
    QByteArray output;
    QByteArray errors;
};

inline double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The last core this process may run on; children held to one core go there.
inline int oneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    for (int cpu = CPU_SETSIZE - 1; cpu > 0; --cpu)
        if (CPU_ISSET(cpu, &set))
            return cpu;
    return 0;
}

// Runs one child to its end; the CPU time is only right while no other child runs meanwhile.
// With `core` the child runs under taskset on that core alone.
inline ChildRun runChild(const QString& program, const QStringList& arguments, std::optional<int> core = std::nullopt) {
    QProcess p;
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    if (core)
        p.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), QString::number(*core), program} + arguments);
    else
        p.start(program, arguments);
    const bool finished = p.waitForFinished(-1);
    ChildRun run;
    run.wallSeconds = double(clock.nsecsElapsed()) / 1e9;
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    run.ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    run.output = p.readAllStandardOutput();
    run.errors = p.readAllStandardError();
    return run;
}

// The path of this program, for runs of its own measuring modes.
inline QString thisProgram() { return QCoreApplication::applicationFilePath(); }

// Peak resident memory of this process (VmHWM) in MiB; -1 where /proc cannot tell.
inline double peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

}  // namespace marovelle::bench
