#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>

#include "platform/files/FileHandle.h"
#include "platform/files/FileStatus.h"

namespace marovelle {
namespace {

class FileStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile file(path("file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("twelve bytes");
        file.close();
        ASSERT_TRUE(QFile::setPermissions(path("file"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ASSERT_TRUE(QFile::link(path("file"), path("link")));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

TEST_F(FileStatusTest, EntriesAndWhatLinksLeadTo) {
    const auto file = FileStatus::of(path("file"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isRegular());
    EXPECT_EQ(file->size, 12);
    EXPECT_EQ(file->permissions, 0600);
    EXPECT_EQ(file->linkCount, 1u);

    EXPECT_EQ(FileStatus::of(path("link")), file);
    const auto link = FileStatus::ofEntry(path("link"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isLink());
    EXPECT_NE(link->fileNumber, file->fileNumber);
    EXPECT_TRUE(FileStatus::ofEntry(path("folder"))->isDirectory());

    EXPECT_EQ(FileStatus::of(path("missing")).error(), FileError{ENOENT});
    EXPECT_FALSE(FileError{ENOENT}.description().isEmpty());
}

TEST_F(FileStatusTest, HandlesJudgeWhatWasOpened) {
    auto opened = FileHandle::openForReading(path("file"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status()->fileNumber, FileStatus::of(path("file"))->fileNumber);
    char bytes[32];
    EXPECT_EQ(opened->read(bytes, 6), 6);
    EXPECT_EQ(opened->read(bytes, sizeof bytes), 6);
    EXPECT_EQ(opened->read(bytes, sizeof bytes), 0);
    EXPECT_TRUE(opened->close());

    EXPECT_EQ(FileHandle::openForReading(path("link")).error(), FileError{ELOOP});
    EXPECT_EQ(FileHandle::openForReading(path("missing")).error(), FileError{ENOENT});

    auto created = FileHandle::createNew(path("new"), 0600);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status()->permissions, 0600);
    EXPECT_EQ(FileHandle::createNew(path("new"), 0600).error(), FileError{EEXIST});
    EXPECT_EQ(FileHandle::createNew(path("link"), 0600).error(), FileError{EEXIST});
}

TEST_F(FileStatusTest, RegularFilesOnlyWithoutBlocking) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero")));
    const FileError notRegular{FileError::notRegularFile};
    for (const char* name : {"pipe", "zero", "folder"})
        EXPECT_EQ(FileHandle::openRegularFile(path(name)).error(), notRegular) << name;
    EXPECT_EQ(FileHandle::openRegularFile(path("missing")).error(), FileError{ENOENT});
    EXPECT_FALSE(notRegular.description().isEmpty());

    // Links to a regular file are followed; the read stops at the limit or the end.
    auto file = FileHandle::openRegularFile(path("link"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->readUpTo(6), QByteArray("twelve"));
    EXPECT_EQ(file->readUpTo(100), QByteArray(" bytes"));
    EXPECT_EQ(file->readUpTo(100), QByteArray());
}

}  // namespace
}  // namespace marovelle
