#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include "platform/process/ToolDiscovery.h"

namespace marovelle {
namespace {

// Sets or unsets PATH for one test and puts the old value back.
class PathGuard {
public:
    explicit PathGuard(const std::optional<QByteArray>& value) : old_(qgetenv("PATH")), hadOld_(qEnvironmentVariableIsSet("PATH")) {
        if (value)
            qputenv("PATH", *value);
        else
            qunsetenv("PATH");
    }
    ~PathGuard() {
        if (hadOld_)
            qputenv("PATH", old_);
        else
            qunsetenv("PATH");
    }

private:
    QByteArray old_;
    bool hadOld_;
};

QString writeScript(const QString& folder, const QString& name, const QByteArray& body,
                    bool executable = true) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

TEST(ToolDiscoveryTest, FixedFoldersAreTheUsualLinuxPlaces) {
    EXPECT_EQ(toolSearchFolders(), (QStringList{"/usr/local/bin", "/usr/bin", "/bin",
                                                QDir::homePath() + QStringLiteral("/.local/bin")}));
}

TEST(ToolDiscoveryTest, FindsTheInstalledFfmpegAndFfprobe) {
    const auto ffmpeg = findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_TRUE(ffmpeg) << "ffmpeg must be installed (scripts/setup)";
    ASSERT_TRUE(findExecutable(QStringLiteral("ffprobe")));
    EXPECT_TRUE(missingTools().isEmpty());
    EXPECT_EQ(brewInstallHint(), QStringLiteral("sudo apt install ffmpeg"));
    const auto version = toolVersion(*ffmpeg);
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->startsWith(QStringLiteral("ffmpeg version "))) << version->toStdString();

    // Without PATH the fixed folders still find it.
    PathGuard unset(std::nullopt);
    EXPECT_EQ(findExecutable(QStringLiteral("ffmpeg")), ffmpeg);
    EXPECT_FALSE(findExecutable(QStringLiteral("no-such-tool-anywhere")));
}

TEST(ToolDiscoveryTest, PreferredFolderComesFirstThenFixedFoldersThenPath) {
    QTemporaryDir preferred;
    QTemporaryDir onPath;
    const QString ownFfmpeg = writeScript(preferred.path(), QStringLiteral("ffmpeg"), "exit 0\n");
    writeScript(preferred.path(), QStringLiteral("plain-file"), "exit 0\n", false);
    const QString pathTool = writeScript(onPath.path(), QStringLiteral("path-only-tool"), "exit 0\n");
    PathGuard path(onPath.path().toUtf8());

    setPreferredToolFolderProvider([&] { return preferred.path(); });
    EXPECT_EQ(findExecutable(QStringLiteral("ffmpeg")), ownFfmpeg);
    EXPECT_EQ(findExecutable(QStringLiteral("path-only-tool")), pathTool);
    EXPECT_FALSE(findExecutable(QStringLiteral("plain-file")));

    setPreferredToolFolderProvider([] { return QString(); });
    EXPECT_NE(findExecutable(QStringLiteral("ffmpeg")), ownFfmpeg);
    setPreferredToolFolderProvider({});
    EXPECT_NE(findExecutable(QStringLiteral("ffmpeg")), ownFfmpeg);
}

TEST(ToolDiscoveryTest, ChildSearchPathListsEveryFolderOnceFixedFirst) {
    const QString fixed = toolSearchFolders().join(u':');
    {
        PathGuard path("/opt/x::/usr/bin:/opt/y:/opt/x:");
        EXPECT_EQ(childSearchPath(), fixed + QStringLiteral(":/opt/x:/opt/y"));
    }
    {
        PathGuard unset(std::nullopt);
        EXPECT_EQ(childSearchPath(), fixed + QStringLiteral(":/usr/sbin:/sbin"));
    }
}

TEST(ToolDiscoveryTest, ToolVersionProbesAndReadsTheFirstLine) {
    QTemporaryDir folder;
    // Prints its arguments after blank lines; ffmpeg-style tools get "-version".
    const QByteArray echoArguments = "printf '\\n  \\n \\t v %s \\t\\nsecond\\n' \"$*\" >&2\n";
    EXPECT_EQ(toolVersion(writeScript(folder.path(), QStringLiteral("ffprobe"), echoArguments)),
              QStringLiteral("v -version"));
    EXPECT_EQ(toolVersion(writeScript(folder.path(), QStringLiteral("ffmpeg"), echoArguments)),
              QStringLiteral("v -version"));
    EXPECT_EQ(toolVersion(writeScript(folder.path(), QStringLiteral("uv"), echoArguments)),
              QStringLiteral("v --version"));

    EXPECT_FALSE(toolVersion(writeScript(folder.path(), QStringLiteral("failing"), "echo 1.0; exit 2\n")));
    EXPECT_FALSE(toolVersion(writeScript(folder.path(), QStringLiteral("silent"), "printf '\\n \\n'\n")));
    EXPECT_FALSE(toolVersion(writeScript(folder.path(), QStringLiteral("binary"), "printf '\\377\\n'\n")));
    EXPECT_FALSE(toolVersion(QDir(folder.path()).filePath(QStringLiteral("missing"))));

    // The probe sees the children's search path.
    EXPECT_EQ(toolVersion(writeScript(folder.path(), QStringLiteral("path"), "echo \"$PATH\"\n")), childSearchPath());
}

}  // namespace
}  // namespace marovelle
