#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"
#include "platform/files/LockFile.h"

namespace marovelle {
namespace {

TEST(LockFile, OneHolderAtATimeUntilItLetsGo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instance.lock"));
    auto first = LockFile::tryAcquire(path);
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(FileStatus::of(path)->permissions, 0600);

    // Every open of the file is a holder of its own, in this process as in any other.
    auto second = LockFile::tryAcquire(path);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);

    // Moved, still held; gone, free again. The file stays for the next holder.
    std::optional<LockFile> moved = std::move(*first);
    EXPECT_FALSE(LockFile::tryAcquire(path)->has_value());
    moved.reset();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(LockFile::tryAcquire(path)->has_value());
}

TEST(LockFile, RefusesLinksAndMissingFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(FileSystem::createLink(QFile::encodeName(dir.filePath(QStringLiteral("elsewhere"))),
                                       dir.filePath(QStringLiteral("instance.lock"))));
    EXPECT_EQ(LockFile::tryAcquire(dir.filePath(QStringLiteral("instance.lock"))).error(), FileError{ELOOP});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("elsewhere"))));
    EXPECT_EQ(LockFile::tryAcquire(dir.filePath(QStringLiteral("none/instance.lock"))).error(), FileError{ENOENT});
}

}  // namespace
}  // namespace marovelle
