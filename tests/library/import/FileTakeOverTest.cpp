#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>
#include <vector>

#include "ImportFixtures.h"
#include "library/import/FileTakeOver.h"

namespace marovelle {
namespace {

using namespace FileTakeOver;

class FileTakeOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = test::freshFolder(QStringLiteral("takeover"));
        source = QDir(root).filePath(QStringLiteral("in/Song.MP3"));
        content = QByteArray(3 * 1024 * 1024 + 17, 'a');
        content[12345] = 'b';
        test::writeBytes(source, content);
        music = QDir(root).filePath(QStringLiteral("music/Sub"));
    }
    QString root, source, music;
    QByteArray content;
};

TEST_F(FileTakeOverTest, CopiesUnderTheNameAndThenTheNextFreeNumbers) {
    const QStringList expected{QStringLiteral("Song.MP3"), QStringLiteral("Song 2.MP3"), QStringLiteral("Song 3.MP3")};
    for (const QString& name : expected) {
        const auto placed = copyToFreeName(source, music, QStringLiteral("Song"), QStringLiteral("MP3"));
        ASSERT_TRUE(placed.has_value()) << placed.error().toStdString();
        EXPECT_EQ(placed->path, QDir(music).filePath(name));
        EXPECT_FALSE(placed->alreadyInPlace);
        EXPECT_EQ(test::readBytes(placed->path), content);
    }
    EXPECT_EQ(test::readBytes(source), content) << "the source is never touched";
}

TEST_F(FileTakeOverTest, AFileAlreadyAtItsNameIsNotCopied) {
    const QString inPlace = QDir(root).filePath(QStringLiteral("in/Song.MP3"));
    const auto placed = copyToFreeName(source, QDir(root).filePath(QStringLiteral("in")), QStringLiteral("Song"),
                                       QStringLiteral("MP3"));
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(*placed, (Placement{inPlace, true}));
    EXPECT_EQ(QDir(QDir(root).filePath(QStringLiteral("in"))).entryList(QDir::Files).size(), 1);
}

TEST_F(FileTakeOverTest, ConcurrentTakeOversOfOneNameAllSucceedWithDistinctNames) {
    constexpr int count = 8;
    std::vector<std::expected<Placement, QString>> results(count, std::unexpected(QString()));
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] { results[i] = copyToFreeName(source, music, QStringLiteral("Song"), QStringLiteral("MP3")); });
    for (auto& t : threads)
        t.join();

    QSet<QString> paths;
    for (const auto& r : results) {
        ASSERT_TRUE(r.has_value()) << r.error().toStdString();
        paths.insert(r->path);
        EXPECT_EQ(test::readBytes(r->path), content);
    }
    EXPECT_EQ(paths.size(), count);
    EXPECT_TRUE(paths.contains(QDir(music).filePath(QStringLiteral("Song.MP3"))));
    EXPECT_TRUE(paths.contains(QDir(music).filePath(QStringLiteral("Song %1.MP3").arg(count))));
}

TEST_F(FileTakeOverTest, NeverWritesThroughALinkInTheWay) {
    QDir().mkpath(music);
    const QString elsewhere = QDir(root).filePath(QStringLiteral("elsewhere.mp3"));
    ASSERT_TRUE(QFile::link(elsewhere, QDir(music).filePath(QStringLiteral("Song.MP3"))));

    const auto placed = copyToFreeName(source, music, QStringLiteral("Song"), QStringLiteral("MP3"));
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->path, QDir(music).filePath(QStringLiteral("Song 2.MP3")));
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
}

TEST_F(FileTakeOverTest, FailuresLeaveNothingAndSayWhy) {
    const auto missing = copyToFreeName(QDir(root).filePath(QStringLiteral("gone.mp3")), music, QStringLiteral("Song"),
                                        QStringLiteral("mp3"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_FALSE(missing.error().isEmpty());
    EXPECT_TRUE(QDir(music).entryList(QDir::Files).isEmpty());

    // A file where the folder should be: the folder cannot be made, so the copy fails.
    const QString blocked = QDir(root).filePath(QStringLiteral("blocked"));
    test::writeBytes(blocked, "x");
    const auto noFolder = copyToFreeName(source, QDir(blocked).filePath(QStringLiteral("Sub")), QStringLiteral("Song"),
                                         QStringLiteral("mp3"));
    ASSERT_FALSE(noFolder.has_value());
    EXPECT_EQ(failureMessage(noFolder.error()), QStringLiteral("Kopieren fehlgeschlagen: ") + noFolder.error());
}

TEST_F(FileTakeOverTest, AFinishedConversionMovesToAFreeNameWithoutReplacingAnother) {
    QDir().mkpath(music);
    const QString other = QDir(music).filePath(QStringLiteral("Song.opus"));
    test::writeBytes(other, "another track");

    const QString partial = temporaryPath(music, QStringLiteral("opus"));
    EXPECT_TRUE(QFileInfo(partial).fileName().startsWith(u'.')) << "hidden while it is written";
    EXPECT_TRUE(partial.endsWith(QStringLiteral(".opus")));
    test::writeBytes(partial, "converted");

    const auto moved = moveToFreeName(partial, music, QStringLiteral("Song"), QStringLiteral("opus"));
    ASSERT_TRUE(moved.has_value()) << moved.error().toStdString();
    EXPECT_EQ(*moved, QDir(music).filePath(QStringLiteral("Song 2.opus")));
    EXPECT_EQ(test::readBytes(*moved), QByteArray("converted"));
    EXPECT_EQ(test::readBytes(other), QByteArray("another track"));
    EXPECT_FALSE(QFileInfo::exists(partial));

    const auto gone = moveToFreeName(partial, music, QStringLiteral("Song"), QStringLiteral("opus"));
    EXPECT_FALSE(gone.has_value());
}

TEST(FileTakeOverNames, NumbersFollowTheBaseName) {
    EXPECT_EQ(candidateName(QStringLiteral("A - B"), QStringLiteral("wav"), 1), QStringLiteral("A - B.wav"));
    EXPECT_EQ(candidateName(QStringLiteral("A - B"), QStringLiteral("wav"), 2), QStringLiteral("A - B 2.wav"));
    EXPECT_EQ(candidateName(QStringLiteral("A"), QStringLiteral("mp3"), 10), QStringLiteral("A 10.mp3"));
}

}  // namespace
}  // namespace marovelle
