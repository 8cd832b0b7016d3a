// The shipped desktop entry, and the entry scripts/run installs for the user, as the
// desktop's own tools read them.
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "library/formats/AudioFileCollection.h"
#include "support/TestSupport.h"

using namespace marovelle;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll()).trimmed()};
}

QString entryValue(const QString& file, const QString& key) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return {};
}

}  // namespace

TEST(DesktopEntry, TheShippedEntryIsValidAndNamesTheLinksAndAudioTheApplicationTakes) {
    const QString entry = test::sourcePath(QStringLiteral("resources/marovelle.desktop"));
    const ToolRun validation = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validation.exitCode, 0) << validation.output.toStdString();
    EXPECT_EQ(validation.output, QString());

    EXPECT_EQ(entryValue(entry, QStringLiteral("Exec")), u"marovelle %U");
    EXPECT_EQ(entryValue(entry, QStringLiteral("Icon")), u"marovelle");
    // The application's desktop file name (QGuiApplication::desktopFileName) and WM class.
    EXPECT_EQ(entryValue(entry, QStringLiteral("StartupWMClass")), u"marovelle");
    const QStringList types = entryValue(entry, QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    EXPECT_TRUE(types.contains(QStringLiteral("x-scheme-handler/marovelle")));
    const QMimeDatabase mime;
    for (const QString& extension : importableAudioExtensions()) {
        const QString type = mime.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension).name();
        if (type.startsWith(QStringLiteral("audio/"))) {
            EXPECT_TRUE(types.contains(type)) << extension.toStdString() << " " << type.toStdString();
        }
    }
    EXPECT_TRUE(QSvgRenderer(test::sourcePath(QStringLiteral("resources/icons/marovelle.svg"))).isValid());
}

// What scripts/run does for the user, in a home of the test's own: the entry names the
// program by its path, validates, is the handler of "marovelle" links, and xdg-open starts
// the program with the link.
TEST(DesktopEntry, InstalledForTheUserItOpensMarovelleLinks) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString program = home.filePath(QStringLiteral("bin/marovelle"));
    QDir().mkpath(home.filePath(QStringLiteral("bin")));
    {
        QFile stub(program);
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(home.filePath(QStringLiteral("opened"))).toUtf8());
        stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner);
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));  // xdg-open hands links on only with a display

    const ToolRun install = run(test::sourcePath(QStringLiteral("scripts/install-desktop-entry")), {program}, env);
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    const QString entry = home.filePath(QStringLiteral("data/applications/marovelle.desktop"));
    const ToolRun validation = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validation.exitCode, 0) << validation.output.toStdString();
    EXPECT_EQ(entryValue(entry, QStringLiteral("Exec")), program + QStringLiteral(" %U"));
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("data/icons/hicolor/scalable/apps/marovelle.svg"))));

    const ToolRun handler = run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                        QStringLiteral("x-scheme-handler/marovelle")},
                            env);
    EXPECT_EQ(handler.output, u"marovelle.desktop");

    const QString link = QStringLiteral("marovelle://b2b/join?v=4");
    const ToolRun open = run(QStringLiteral("xdg-open"), {link}, env);
    EXPECT_EQ(open.exitCode, 0) << open.output.toStdString();
    QFile opened(home.filePath(QStringLiteral("opened")));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(opened.readAll()).trimmed(), link);
}
