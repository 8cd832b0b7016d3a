#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>

#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"

namespace marovelle {
namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    void write(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray read(const QString& name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(FileSystemTest, PrivateFoldersAndTheirEntries) {
    const QString nested = path(QStringLiteral("a/b/c"));
    ASSERT_TRUE(FileSystem::createPrivateFolder(nested));
    EXPECT_EQ(FileStatus::of(path(QStringLiteral("a/b")))->permissions, 0700);
    EXPECT_TRUE(FileSystem::createPrivateFolder(nested));  // already there

    write(QStringLiteral("a/file"), "x");
    EXPECT_EQ(FileSystem::createPrivateFolder(path(QStringLiteral("a/file"))).error(), FileError{ENOTDIR});
    EXPECT_EQ(FileSystem::createFolder(path(QStringLiteral("a/b")), 0700).error(), FileError{EEXIST});

    auto names = FileSystem::folderEntries(path(QStringLiteral("a")));
    ASSERT_TRUE(names);
    std::ranges::sort(*names);
    EXPECT_EQ(*names, (std::vector<QByteArray>{"b", "file"}));
    EXPECT_EQ(FileSystem::folderEntries(path(QStringLiteral("a")), 1)->size(), 1u);
    EXPECT_EQ(FileSystem::folderEntries(path(QStringLiteral("none"))).error(), FileError{ENOENT});
}

// Where a socket or lock of ours lives: a folder someone else prepared is refused.
TEST_F(FileSystemTest, OwnPrivateFolderRefusesWhatOthersCouldEnter) {
    ASSERT_TRUE(FileSystem::ensureOwnPrivateFolder(path(QStringLiteral("fresh"))));
    EXPECT_EQ(FileStatus::ofEntry(path(QStringLiteral("fresh")))->permissions, 0700);
    EXPECT_EQ(FileStatus::ofEntry(path(QStringLiteral("fresh")))->owner, FileSystem::currentUserID());

    ASSERT_TRUE(FileSystem::createFolder(path(QStringLiteral("open")), 0700));
    ASSERT_TRUE(FileSystem::setPermissions(path(QStringLiteral("open")), 01777));
    ASSERT_TRUE(FileSystem::createLink(QFile::encodeName(path(QStringLiteral("fresh"))), path(QStringLiteral("link"))));
    write(QStringLiteral("file"), "x");
    const struct {
        const char* name;
        int error;
    } refused[] = {{"open", EACCES}, {"link", ENOTDIR}, {"file", ENOTDIR}};
    for (const auto& c : refused)
        EXPECT_EQ(FileSystem::ensureOwnPrivateFolder(path(QString::fromLatin1(c.name))).error(), FileError{c.error})
            << c.name;
}

TEST_F(FileSystemTest, LinksAndResolvedPaths) {
    write(QStringLiteral("target"), "x");
    ASSERT_TRUE(FileSystem::createLink("target", path(QStringLiteral("link"))));
    EXPECT_EQ(FileSystem::readLink(path(QStringLiteral("link"))), QByteArray("target"));
    EXPECT_EQ(FileSystem::readLink(path(QStringLiteral("target"))).error(), FileError{EINVAL});

    const QString real = QFileInfo(path(QStringLiteral("target"))).canonicalFilePath();
    EXPECT_EQ(FileSystem::resolvedPath(path(QStringLiteral("link"))), real);
    EXPECT_EQ(FileSystem::resolvedPath(dir.path() + QStringLiteral("/./x/../link")).error(), FileError{ENOENT});
    QDir(dir.path()).mkdir(QStringLiteral("x"));
    EXPECT_EQ(FileSystem::resolvedPath(dir.path() + QStringLiteral("/./x/../link")), real);
    EXPECT_EQ(FileSystem::resolvedNativePath(path(QStringLiteral("link"))), QFile::encodeName(real));

    ASSERT_TRUE(FileSystem::setPermissions(path(QStringLiteral("target")), 0640));
    EXPECT_EQ(FileStatus::of(path(QStringLiteral("target")))->permissions, 0640);
}

TEST_F(FileSystemTest, RenamesReplaceOnlyWhenAsked) {
    write(QStringLiteral("one"), "1");
    write(QStringLiteral("two"), "2");
    EXPECT_EQ(FileSystem::renameWithoutReplacing(path(QStringLiteral("one")), path(QStringLiteral("two"))).error(),
              FileError{EEXIST});
    EXPECT_EQ(read(QStringLiteral("one")), "1");
    EXPECT_EQ(read(QStringLiteral("two")), "2");

    ASSERT_TRUE(FileSystem::renameWithoutReplacing(path(QStringLiteral("one")), path(QStringLiteral("three"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("one"))));
    EXPECT_EQ(read(QStringLiteral("three")), "1");

    ASSERT_TRUE(FileSystem::rename(path(QStringLiteral("three")), path(QStringLiteral("two"))));
    EXPECT_EQ(read(QStringLiteral("two")), "1");
    EXPECT_EQ(FileSystem::rename(path(QStringLiteral("three")), path(QStringLiteral("two"))).error(),
              FileError{ENOENT});
}

TEST_F(FileSystemTest, FlushesToDiskAndKnowsTheUser) {
    QFile file(path(QStringLiteral("synced")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    EXPECT_TRUE(FileSystem::flushToDisk(file));
    EXPECT_EQ(read(QStringLiteral("synced")), "data");

    EXPECT_EQ(FileSystem::currentUserID(), QFileInfo(path(QStringLiteral("synced"))).ownerId());
}

}  // namespace
}  // namespace marovelle
