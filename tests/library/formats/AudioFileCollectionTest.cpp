#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>

#include "library/formats/AudioFileCollection.h"
#include "library/import/ImportFixtures.h"

namespace marovelle {
namespace {

QStringList names(const QStringList& paths, const QString& root) {
    QStringList out;
    for (const QString& p : paths)
        out << QDir(root).relativeFilePath(p);
    return out;
}

TEST(ImportableAudioExtensions, HoldsTheThirteenImportableKinds) {
    const auto& set = importableAudioExtensions();
    EXPECT_EQ(set.size(), 13);
    for (const char* ext : {"mp3", "m4a", "aac", "wav", "aif", "aiff", "flac", "alac", "opus", "ogg", "wma", "mp4", "caf"})
        EXPECT_TRUE(set.contains(QString::fromLatin1(ext))) << ext;
    EXPECT_FALSE(set.contains(QStringLiteral("m4b")));
}

TEST(ComparePathsNaturally, LettersIgnoreCaseAndDigitsCountByValue) {
    const struct {
        QString a, b;
        int sign;  // -1: a first
    } cases[] = {
        {QStringLiteral("Track 2.mp3"), QStringLiteral("track 10.mp3"), -1},
        {QStringLiteral("a.flac"), QStringLiteral("Track 2.mp3"), -1},
        {QStringLiteral("B"), QStringLiteral("a"), 1},
        {QStringLiteral("x007"), QStringLiteral("x8"), -1},
        {QStringLiteral("x9"), QStringLiteral("x0010"), -1},
        {QStringLiteral("/m/a b/y.mp3"), QStringLiteral("/m/A/z.mp3"), -1},
        {QStringLiteral("ab"), QStringLiteral("abc"), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(comparePathsNaturally(c.a, c.b) < 0 ? -1 : 1, c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
        EXPECT_EQ(comparePathsNaturally(c.b, c.a) < 0 ? -1 : 1, -c.sign) << "antisymmetric";
    }
}

TEST(CollectAudioFiles, SingleFilesAndMissingPaths) {
    const QString root = test::freshFolder(QStringLiteral("collect-single"));
    const QString song = QDir(root).filePath(QStringLiteral("Song.MP3"));
    const QString text = QDir(root).filePath(QStringLiteral("notes.txt"));
    test::writeBytes(song, "x");
    test::writeBytes(text, "x");
    EXPECT_EQ(collectAudioFiles(song, 0), QStringList{song}) << "a single file ignores the limit";
    EXPECT_TRUE(collectAudioFiles(text, 10).isEmpty());
    EXPECT_TRUE(collectAudioFiles(QDir(root).filePath(QStringLiteral("gone")), 10).isEmpty());
}

TEST(CollectAudioFiles, WalksFoldersInFileBrowserOrder) {
    const QString root = test::freshFolder(QStringLiteral("collect-walk"));
    for (const char* name : {"track 10.mp3", "Track 2.mp3", "a.flac", "cover.jpg", ".hidden.mp3",
                             "live.mp3/inside.wav", "Sub/deep/Z.OGG", ".secret/x.mp3", "Player.app/Contents/y.mp3"})
        test::writeBytes(QDir(root).filePath(QString::fromLatin1(name)), "x");
    ASSERT_TRUE(QFile::link(QDir(root).filePath(QStringLiteral("a.flac")), QDir(root).filePath(QStringLiteral("link.mp3"))));

    EXPECT_EQ(names(collectAudioFiles(root, 20000), root),
              (QStringList{QStringLiteral("a.flac"), QStringLiteral("live.mp3/inside.wav"), QStringLiteral("Sub/deep/Z.OGG"),
                           QStringLiteral("Track 2.mp3"), QStringLiteral("track 10.mp3")}));
}

TEST(CollectAudioFiles, StopsAtTheLimitOrOnCancel) {
    const QString root = test::freshFolder(QStringLiteral("collect-limit"));
    for (int i = 0; i < 30; ++i)
        test::writeBytes(QDir(root).filePath(QStringLiteral("f%1.wav").arg(i)), "x");

    const QStringList limited = collectAudioFiles(root, 7);
    EXPECT_EQ(limited.size(), 7);
    EXPECT_TRUE(std::is_sorted(limited.begin(), limited.end(),
                               [](const QString& a, const QString& b) { return comparePathsNaturally(a, b) < 0; }));

    int asked = 0;
    const QStringList cancelled = collectAudioFiles(root, 20000, [&asked] { return ++asked > 5; });
    EXPECT_EQ(cancelled.size(), 5);
}

}  // namespace
}  // namespace marovelle
