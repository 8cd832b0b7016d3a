#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "library/addins/Id3Fixture.h"
#include "library/addins/SourceURL.h"
#include "library/formats/Id3Tags.h"

namespace marovelle {
namespace {

const QByteArray kDescription = "MAROVELLE_SOURCE_URL";
const QByteArray kAudio("\xFF\xFB\x90\x00 audio frames", 17);

class SourceURLTaggingTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(test::writeFile(path, bytes));
        return path;
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList leftovers() const {
        return QDir(dir.path()).entryList({QStringLiteral(".source-*")}, QDir::Files | QDir::Hidden);
    }
    static QString link(const QString& path) { return readSourceURL(path).value_or(std::nullopt).value_or(QString()); }
};

TEST_F(SourceURLTaggingTest, ReplacesTheSourceLinkFrameAndKeepsEverythingElse) {
    for (int major : {3, 4}) {
        const QString path = file(QStringLiteral("v%1.mp3").arg(major),
                                  test::id3Tag(major, {{"WXXX", test::userLink(kDescription, "https://old.example/1")},
                                                       {"TIT2", QByteArray("\0Song", 5)},
                                                       {"WXXX", test::userLink("OTHER", "https://other.example/x")}}));
        const QByteArray before = contents(path);
        const QByteArray audio = before.mid(before.indexOf("\xFF\xFB"));

        ASSERT_TRUE(writeSourceURL(QStringLiteral("https://music.example.com/t/1"), path)) << major;
        ASSERT_TRUE(writeSourceURL(QStringLiteral("https://music.example.com/t/2"), path)) << major;
        EXPECT_EQ(link(path), QStringLiteral("https://music.example.com/t/2"));

        const auto document = MP3Tags::read(path);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->version, major);
        EXPECT_TRUE(contents(path).endsWith(audio));
        QStringList ids;
        int sourceFrames = 0;
        for (const MP3Tags::Frame& frame : document->frames) {
            ids.append(frame.id);
            if (frame.id == u"WXXX" && sourceURLFromFrame(frame))
                ++sourceFrames;
        }
        EXPECT_EQ(ids, (QStringList{QStringLiteral("TIT2"), QStringLiteral("WXXX"), QStringLiteral("WXXX")}));
        EXPECT_EQ(sourceFrames, 1);
        // The other program's link frame is kept and never read as the source.
        EXPECT_EQ(document->frames[1].payload, test::userLink("OTHER", "https://other.example/x"));
        EXPECT_EQ(sourceURLFromFrame(document->frames[2]), QStringLiteral("https://music.example.com/t/2"));
        EXPECT_EQ(document->frames[2].payload, test::userLink(kDescription, "https://music.example.com/t/2"));
    }
    // A file without any tag gets one in front of its audio.
    const QString bare = file(QStringLiteral("bare.mp3"), kAudio);
    ASSERT_TRUE(writeSourceURL(QStringLiteral("https://music.example.com/t/3"), bare));
    EXPECT_EQ(link(bare), QStringLiteral("https://music.example.com/t/3"));
    EXPECT_TRUE(contents(bare).endsWith(kAudio));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SourceURLTaggingTest, RefusesBadLinksAndUnsafeWritesLeavingTheFileAsItWas) {
    const QString path = file(QStringLiteral("a.mp3"), test::id3Tag(3, {{"TIT2", QByteArray("\0Song", 5)}}));
    const QByteArray before = contents(path);
    const QString invalidLink = QStringLiteral("Die Quellenadresse ist ungültig.");
    for (const QString& bad : {QStringLiteral("http://music.example.com/1"), QStringLiteral("https://x.example/a#b"),
                               QStringLiteral("https://\u0434\u043E\u043C.example/\u20AC")}) {
        const auto written = writeSourceURL(bad, path);
        ASSERT_FALSE(written) << bad.toStdString();
        EXPECT_EQ(written.error().message, invalidLink) << bad.toStdString();
    }
    EXPECT_EQ(writeSourceURL(QStringLiteral("http://x"), dir.filePath(QStringLiteral("missing.mp3"))).error().message,
              invalidLink);

    // Another program writes the file while the tag is assembled: its content wins.
    internal::beforeSourceURLCheck = [](const QString& original) { test::writeFile(original, "changed elsewhere"); };
    const auto raced = writeSourceURL(QStringLiteral("https://music.example.com/t/1"), path);
    internal::beforeSourceURLCheck = nullptr;
    ASSERT_FALSE(raced);
    EXPECT_EQ(raced.error().message, QStringLiteral("Die Quellenangabe konnte nicht sicher gespeichert werden."));
    EXPECT_EQ(contents(path), QByteArray("changed elsewhere"));

    // A tag the reader refuses: its error, nothing written.
    QByteArray broken = test::id3Tag(3, {{"TIT2", QByteArray("\0Song", 5)}});
    broken.truncate(16);
    const QString unreadable = file(QStringLiteral("broken.mp3"), broken);
    EXPECT_FALSE(writeSourceURL(QStringLiteral("https://music.example.com/t/1"), unreadable));
    EXPECT_EQ(contents(unreadable), broken);
    EXPECT_TRUE(leftovers().isEmpty());
    Q_UNUSED(before);
}

TEST_F(SourceURLTaggingTest, TagsOnlyMp3FilesWithALinkAndStopsAtTheFirstFailure) {
    const QString link1 = QStringLiteral("https://music.example.com/t/1");
    const QString upper = file(QStringLiteral("A.MP3"), kAudio);
    const QString m4a = file(QStringLiteral("b.m4a"), kAudio);
    const QString noLink = file(QStringLiteral("c.mp3"), kAudio);
    QByteArray broken = test::id3Tag(3, {});
    broken.truncate(16);
    const QString bad = file(QStringLiteral("d.mp3"), broken);
    const QString after = file(QStringLiteral("e.mp3"), kAudio);

    const auto tagged = tagSourceURLs({{upper, link1}, {m4a, link1}, {noLink, std::nullopt}, {bad, link1}, {after, link1}});
    EXPECT_FALSE(tagged);
    EXPECT_EQ(link(upper), link1);
    EXPECT_EQ(contents(m4a), kAudio);
    EXPECT_EQ(contents(noLink), kAudio);
    EXPECT_EQ(contents(after), kAudio);
    EXPECT_TRUE(leftovers().isEmpty());
}

}  // namespace
}  // namespace marovelle
