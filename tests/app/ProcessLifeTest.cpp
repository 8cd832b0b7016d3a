// The program as a process: its usage text, and its end when the system asks for it.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/MarovelleApp.h"
#include "app/SingleInstance.h"
#include "library/store/LibraryManager.h"
#include "platform/files/LockFile.h"

using namespace marovelle;

TEST(ProcessLife, HelpPrintsTheUsageAndEnds) {
    for (const QString& option : {QStringLiteral("-h"), QStringLiteral("--help")}) {
        QProcess program;
        program.start(QStringLiteral(MAROVELLE_PROGRAM), {option});
        ASSERT_TRUE(program.waitForFinished(30000)) << option.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()), MarovelleApp::usage());
        EXPECT_TRUE(MarovelleApp::usage().startsWith(QStringLiteral("Aufruf: marovelle")));
    }
}

// The child half of the test below: the application as it runs, with a change of the
// library still waiting for its delayed save when the signal comes.
TEST(ProcessLife, ChildRunsTheApplication) {
    const QString folder = qEnvironmentVariable("MAROVELLE_SIGNAL_CHILD");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as the child of ProcessLife.TheSystemsSignalsEndItThroughTheQuitSequence";
    qputenv("MAROVELLE_DATA_DIR", folder.toUtf8());
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    app.manager().createPlaylist(QStringLiteral("Vor dem Abmelden"), {});
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    EXPECT_EQ(QGuiApplication::exec(), 0);
}

TEST(ProcessLife, TheSystemsSignalsEndItThroughTheQuitSequence) {
    for (const char* signal : {"TERM", "INT", "HUP"}) {
        SCOPED_TRACE(signal);
        QTemporaryDir data;
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MAROVELLE_SIGNAL_CHILD"), data.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ProcessLife.ChildRunsTheApplication")});
        QByteArray said;
        while (!said.contains("ready\n") && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        ASSERT_TRUE(said.contains("ready\n")) << said.toStdString();

        ASSERT_EQ(QProcess::execute(QStringLiteral("kill"),
                                    {QStringLiteral("-%1").arg(QLatin1StringView(signal)),
                                     QString::number(child.processId())}),
                  0);
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        QFile library(QDir(data.path()).filePath(QStringLiteral("library.json")));
        ASSERT_TRUE(library.open(QIODevice::ReadOnly));
        EXPECT_TRUE(library.readAll().contains("Vor dem Abmelden"));
    }
}

// Audio files and folders named on the command line go into the library, also when a
// second launch hands them to the running program; what cannot be opened is named.
TEST(ProcessLife, FilesOnTheCommandLineAreImported) {
    QTemporaryDir data;
    QTemporaryDir music;
    const auto touch = [&](const QString& name) {
        QFile f(music.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(64, '\0')) == 64;
    };
    ASSERT_TRUE(QDir(music.path()).mkdir(QStringLiteral("Kiste")));
    ASSERT_TRUE(touch(QStringLiteral("Opener.wav")) && touch(QStringLiteral("Kiste/Peak.flac")) &&
                touch(QStringLiteral("Closer.mp3")));
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAROVELLE_DATA_DIR"), data.path());
    const auto library = [&] {
        QFile f(QDir(data.path()).filePath(QStringLiteral("library.json")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // The library names the files with "/" written as "\/" or "/", as JSON allows.
    const auto holds = [&](const QString& name) { return library().contains(name); };

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(music.path());
    first.start(QStringLiteral(MAROVELLE_PROGRAM), {QStringLiteral("Opener.wav"), QStringLiteral("Kiste")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return holds(QStringLiteral("Opener.wav")) && holds(QStringLiteral("Peak.flac")); },
                                60000))
        << library().toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(music.path());
    second.start(QStringLiteral(MAROVELLE_PROGRAM), {QStringLiteral("Closer.mp3"), QStringLiteral("fehlt.wav")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    const QString complaints = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(complaints.contains(QStringLiteral("Nicht zu öffnen: fehlt.wav\n"))) << complaints.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return holds(QStringLiteral("Closer.mp3")); }, 30000));

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
}

// Twenty launches at once on one data folder: the folder's lock lets exactly one run, the
// others hand their files to it and end; the one left ends cleanly when asked.
TEST(ProcessLife, LaunchesAtOnceOnOneDataFolderMakeOneInstance) {
    constexpr int launches = 20;
    QTemporaryDir data;
    QTemporaryDir music;
    QStringList names;
    for (int i = 0; i < launches; ++i) {
        names << QStringLiteral("Titel-%1.wav").arg(i, 2, 10, QLatin1Char('0'));
        QFile f(music.filePath(names.back()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray(64, '\0')) == 64);
    }
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAROVELLE_DATA_DIR"), data.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QString& name : names) {
        programs.push_back(std::make_unique<QProcess>());
        programs.back()->setProcessEnvironment(env);
        programs.back()->setWorkingDirectory(music.path());
        programs.back()->start(QStringLiteral(MAROVELLE_PROGRAM), {name});
    }
    const auto ended = [&] {
        return std::ranges::count_if(programs, [](const auto& p) { return p->state() == QProcess::NotRunning; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended() >= launches - 1; }, 180000)) << ended() << " ended";
    QProcess* running = nullptr;
    for (const auto& p : programs) {
        if (p->state() != QProcess::NotRunning) {
            EXPECT_EQ(running, nullptr) << "two instances run";
            running = p.get();
            continue;
        }
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    ASSERT_NE(running, nullptr);
    // It holds the folder; every launch's file reached it.
    EXPECT_FALSE(LockFile::tryAcquire(QDir(data.path()).filePath(SingleInstance::lockFileName))->has_value());
    const auto library = [&] {
        QFile f(QDir(data.path()).filePath(QStringLiteral("library.json")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::all_of(names, [text = library()](const QString& n) { return text.contains(n); }); },
        60000))
        << library().toStdString();

    running->terminate();
    ASSERT_TRUE(running->waitForFinished(60000));
    EXPECT_EQ(running->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running->exitCode(), 0) << running->readAllStandardError().toStdString();
    EXPECT_TRUE(LockFile::tryAcquire(QDir(data.path()).filePath(SingleInstance::lockFileName))->has_value());
}

// "-libraryBenchmark" opens the window without the intro at the size asked for and, a few
// seconds later, walks the library page through its script, step by step on the terminal.
TEST(ProcessLife, TheLibraryBenchmarkRunsItsScript) {
    QTemporaryDir data;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAROVELLE_DATA_DIR"), data.path());
    env.insert(QStringLiteral("MAROVELLE_WINDOW_SIZE"), QStringLiteral("1000x700"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(MAROVELLE_PROGRAM), {QStringLiteral("-libraryBenchmark")});
    QByteArray said;
    while (!said.contains("library benchmark: done") && program.waitForReadyRead(60000))
        said += program.readAllStandardOutput();
    EXPECT_TRUE(said.contains("library benchmark: 0 tracks, 11 steps")) << said.toStdString();
    EXPECT_TRUE(said.contains("  search tempo: 0 tracks in ")) << said.toStdString();
    EXPECT_TRUE(said.contains("library benchmark: done")) << said.toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
}
