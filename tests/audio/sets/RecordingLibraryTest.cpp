#include "audio/sets/RecordingLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace marovelle {
namespace {

void touch(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

QStringList names(const std::vector<RecordingLibrary::Entry>& entries) {
    QStringList out;
    for (const auto& e : entries)
        out << QFileInfo(e.url).fileName();
    return out;
}

TEST(RecordingLibraryTest, NewFileNamesCountUpFromTheFirstFreeOne) {
    QTemporaryDir dir(test::tempRoot() + QStringLiteral("/mixe-XXXXXX"));
    const QDateTime date(QDate(2026, 12, 16), QTime(21, 5, 9), Qt::LocalTime);
    const auto name = [&] { return QFileInfo(RecordingLibrary::fileURL(dir.path(), date)).fileName(); };
    EXPECT_EQ(name(), QStringLiteral("Mix 2026-12-16 21-05-09.m4a"));
    touch(dir.filePath(QStringLiteral("Mix 2026-12-16 21-05-09.m4a")), "x", date);
    touch(dir.filePath(QStringLiteral("Mix 2026-12-16 21-05-09 (3).m4a")), "x", date);
    EXPECT_EQ(name(), QStringLiteral("Mix 2026-12-16 21-05-09 (2).m4a"));
    touch(dir.filePath(QStringLiteral("Mix 2026-12-16 21-05-09 (2).m4a")), "x", date);
    EXPECT_EQ(name(), QStringLiteral("Mix 2026-12-16 21-05-09 (4).m4a"));
    EXPECT_EQ(QFileInfo(RecordingLibrary::fileURL(dir.path(), QDateTime(QDate(2026, 1, 2), QTime(15, 0, 1), Qt::LocalTime))).fileName(),
              QStringLiteral("Mix 2026-01-02 15-00-01.m4a"));
}

TEST(RecordingLibraryTest, ListsNonEmptyM4AFilesNewestFirst) {
    QTemporaryDir dir(test::tempRoot() + QStringLiteral("/mixe-XXXXXX"));
    EXPECT_TRUE(RecordingLibrary::entries(dir.filePath(QStringLiteral("absent")))->empty());
    const QDateTime older(QDate(2026, 12, 1), QTime(20, 0), Qt::UTC);
    const QDateTime newer = older.addSecs(3600);
    touch(dir.filePath(QStringLiteral("Mix A.m4a")), "x", older);
    touch(dir.filePath(QStringLiteral("Mix A (2).m4a")), "x", older);
    touch(dir.filePath(QStringLiteral("MIX.M4A")), "x", newer);
    touch(dir.filePath(QStringLiteral("empty.m4a")), "", newer);
    touch(dir.filePath(QStringLiteral(".hidden.m4a")), "x", newer);
    touch(dir.filePath(QStringLiteral("set.mp3")), "x", newer);
    touch(dir.filePath(QStringLiteral("recording.m4a")), "x", newer);
    QDir(dir.path()).mkdir(QStringLiteral("folder.m4a"));
    QDir(dir.path()).mkdir(QStringLiteral("link"));
    QFile::link(dir.path(), dir.filePath(QStringLiteral("link/here")));

    const auto listed = RecordingLibrary::entries(dir.path(), dir.filePath(QStringLiteral("link/here/recording.m4a")));
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(names(*listed), (QStringList{"MIX.M4A", "Mix A (2).m4a", "Mix A.m4a"}));
    EXPECT_EQ(listed->front().bytes, 1);
    EXPECT_EQ(listed->back().date, older);
}

}  // namespace
}  // namespace marovelle
