// The program as a process: its usage text, and its end when the system asks for it.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include "app/MarovelleApp.h"
#include "library/store/LibraryManager.h"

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
