#include <gtest/gtest.h>

#include "library/addins/SourceURL.h"
#include "library/addins/Id3Fixture.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

TEST(ValidatedSourceURL, AcceptsOnlyPlainHttpsLinks) {
    const QString longPath = QStringLiteral("https://example.com/") + QString(2048 - 20, u'a');
    ASSERT_EQ(longPath.toUtf8().size(), 2048);
    struct Case {
        QString text;
        bool valid;
    };
    const std::vector<Case> cases{
        {QStringLiteral("https://example.com/track/42?x=1"), true},
        {longPath, true},
        {longPath + u'a', false},
        {QStringLiteral("http://example.com/a"), false},
        {QStringLiteral("HTTPS://example.com/a"), false},
        {QStringLiteral("https://user:secret@example.com/a"), false},
        {QStringLiteral("https://user@example.com/a"), false},
        {QStringLiteral("https://@example.com/a"), false},
        {QStringLiteral("https://example.com/a#t=30"), false},
        {QStringLiteral("https://example.com/a#"), false},
        {QStringLiteral("https:///a"), false},
        {QStringLiteral("https:example.com"), false},
        {QStringLiteral("https://exa mple.com/"), false},
        {QStringLiteral("https://example.com/a\tb"), false},
        {QStringLiteral("https://example.com/\u200Bzero-width"), false},  // format character
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validatedSourceURL(c.text).has_value(), c.valid) << c.text.toStdString();
}

class ReadSourceURL : public ::testing::Test {
protected:
    QString file(const QByteArray& bytes) {
        const QString path = test::tempRoot() + QStringLiteral("/source-%1.mp3").arg(++m_count);
        EXPECT_TRUE(test::writeFile(path, bytes));
        return path;
    }
    int m_count = 0;
};

TEST_F(ReadSourceURL, TakesTheFirstValidLinkFrameInBothTagVersions) {
    for (int major : {3, 4}) {
        const QString path = file(test::id3Tag(
            major, {{"TIT2", QByteArray("\0Song", 5)},
                    {"WXXX", test::userLink("OTHER", "https://other.example/x")},
                    {"WXXX", test::userLink("MAROVELLE_SOURCE_URL", "http://insecure.example/x")},
                    {"WXXX", test::userLink("MAROVELLE_SOURCE_URL", "https://music.example/t/1")},
                    {"COMM", test::comment("", "https://comment.example/")}}));
        const auto link = readSourceURL(path);
        ASSERT_TRUE(link) << major;
        EXPECT_EQ(link->value_or(QString()), u"https://music.example/t/1") << major;
    }
}

TEST_F(ReadSourceURL, FallsBackToTheCommentWhenItIsAValidLink) {
    const QString withComment = file(test::id3Tag(
        3, {{"COMM", test::comment("iTunNORM", " 0000 0000")}, {"COMM", test::comment("", "https://comment.example/a")}}));
    EXPECT_EQ(readSourceURL(withComment).value_or(std::nullopt), u"https://comment.example/a");

    const QString plainComment = file(test::id3Tag(4, {{"COMM", test::comment("", "great track")}}));
    EXPECT_EQ(readSourceURL(plainComment).value_or(QStringLiteral("failed")), std::nullopt);
}

TEST_F(ReadSourceURL, NoTagIsNoLinkAndAnUnreadableTagFails) {
    const auto noTag = readSourceURL(file(QByteArray("\xFF\xFB\x90\x00 plain audio", 15)));
    ASSERT_TRUE(noTag);
    EXPECT_FALSE(*noTag);

    EXPECT_FALSE(readSourceURL(test::tempRoot() + QStringLiteral("/missing.mp3")));
    // Claims more tag than the file holds.
    QByteArray truncated = test::id3Tag(3, {{"WXXX", test::userLink("MAROVELLE_SOURCE_URL", "https://a.example/")}});
    truncated.truncate(20);
    EXPECT_FALSE(readSourceURL(file(truncated)));
}

}  // namespace
}  // namespace marovelle
