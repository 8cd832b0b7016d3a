#pragma once

// The start benchmarks run this program again as a child ("--start") that builds the
// application and reports its first frame on one line; the time runs here, from the child's
// start to that line, so the child's loading of libraries counts too.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>

#include <optional>

namespace marovelle::bench {

struct ChildStart {
    double seconds = 0;
    QList<QByteArray> figures;  // the child's line, split at blanks
};

// One child run on `dataFolder`, started with the switch `mode`; none when it printed no line within two minutes.
inline std::optional<ChildStart> startChild(const QString& dataFolder, const QString& mode = QStringLiteral("--start")) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAROVELLE_DATA_DIR"), dataFolder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    QByteArray out;
    while (!out.contains('\n') && child.state() != QProcess::NotRunning && timer.elapsed() < 120000) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    child.waitForFinished(120000);
    if (!out.contains('\n'))
        return std::nullopt;
    return ChildStart{elapsed, out.trimmed().split(' ')};
}

}  // namespace marovelle::bench
