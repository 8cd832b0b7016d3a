#include <gtest/gtest.h>

#include <QDir>

#include "library/import/OutputNaming.h"
#include "library/model/Job.h"

namespace marovelle {
namespace {

using namespace OutputNaming;

struct SafeNameCase {
    const char* name;
    QString input;
    QString expected;
};

TEST(SafeFileName, MakesAnyTextOneUsableComponent) {
    const SafeNameCase cases[] = {
        {"look-alikes keep the length", QStringLiteral("AC/DC: Why?"),
         QStringLiteral("AC\u29F8DC\uFF1A Why\uFF1F")},
        {"all table characters", QStringLiteral("a\\b|c*d\"e<f>g"),
         QStringLiteral("a\u29F5b\uFF5Cc\uFF0Ad\uFF02e\uFF1Cf\uFF1Eg")},
        {"line breaks become spaces, CR LF once", QStringLiteral("One\r\nTwo\u2028Three\u0085Four"),
         QStringLiteral("One Two Three Four")},
        {"control and format characters go", QStringLiteral("A\tB\u200BC\u0007"), QStringLiteral("ABC")},
        {"blank only gives the fallback", QStringLiteral("  \n \r\n "), QStringLiteral("Titel")},
        {"empty gives the fallback", QString(), QStringLiteral("Titel")},
        {"hidden name", QStringLiteral(".hidden"), QStringLiteral("_hidden")},
        {"space then dot: trimmed first", QStringLiteral(" .x"), QStringLiteral("_x")},
        {"two dots keep the second", QStringLiteral("..x"), QStringLiteral("_.x")},
        {"plain text unchanged", QStringLiteral("Daft Punk - One More Time"),
         QStringLiteral("Daft Punk - One More Time")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFileName(c.input), c.expected) << c.name;
}

TEST(SafeFileName, CutsLongNamesAtWholeCharacters) {
    EXPECT_EQ(safeFileName(QString(300, u'a')), QString(180, u'a'));

    // An e with a combining accent is one character of two code units; the cut keeps it whole.
    QString accented(179, u'a');
    for (int i = 0; i < 5; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_EQ(safeFileName(accented), QString(179, u'a') + QStringLiteral("e\u0301"));

    // Linux limits a name to 255 bytes: three-byte characters stop earlier.
    const QString wide = safeFileName(QString(200, QChar(0x6F22)));
    EXPECT_LE(wide.toUtf8().size(), maximumBytes);
    EXPECT_EQ(wide, QString(maximumBytes / 3, QChar(0x6F22)));
}

struct BaseNameCase {
    const char* name;
    FilenameStyle style;
    bool numbered;
    std::optional<QString> channel;
    std::optional<int> index;
    std::optional<int> count;
    std::optional<TrackMeta> overrides;
    QString expected;
};

TEST(OutputBaseName, FollowsStyleNumberingAndOverrides) {
    const TrackMeta both{QStringLiteral("Other"), QStringLiteral("Band"), {}, {}, {}};
    const TrackMeta titleOnly{QStringLiteral("Other"), {}, {}, {}, {}};
    const BaseNameCase cases[] = {
        {"title style", FilenameStyle::title, false, QStringLiteral("Artist"), {}, {}, {}, QStringLiteral("Song")},
        {"artist - title", FilenameStyle::artistTitle, false, QStringLiteral("Artist"), {}, {}, {},
         QStringLiteral("Artist - Song")},
        {"empty artist", FilenameStyle::artistTitle, false, QString(), {}, {}, {}, QStringLiteral("Song")},
        {"absent artist", FilenameStyle::artistTitle, false, {}, {}, {}, {}, QStringLiteral("Song")},
        {"overrides win", FilenameStyle::artistTitle, false, QStringLiteral("Artist"), {}, {}, both,
         QStringLiteral("Band - Other")},
        {"override without artist keeps the channel", FilenameStyle::artistTitle, false, QStringLiteral("Artist"), {},
         {}, titleOnly, QStringLiteral("Artist - Other")},
        {"3 of 12", FilenameStyle::title, true, {}, 3, 12, {}, QStringLiteral("03 - Song")},
        {"7 of 120", FilenameStyle::title, true, {}, 7, 120, {}, QStringLiteral("007 - Song")},
        {"5 without count", FilenameStyle::title, true, {}, 5, {}, {}, QStringLiteral("05 - Song")},
        {"12 of 9", FilenameStyle::title, true, {}, 12, 9, {}, QStringLiteral("12 - Song")},
        {"numbering on, no index", FilenameStyle::title, true, {}, {}, 12, {}, QStringLiteral("Song")},
        {"numbering off", FilenameStyle::title, false, {}, 3, 12, {}, QStringLiteral("Song")},
        {"prefix and artist", FilenameStyle::artistTitle, true, QStringLiteral("A"), 1, 2, {},
         QStringLiteral("01 - A - Song")},
    };
    for (const auto& c : cases) {
        Job job = Job::make(QStringLiteral("/x.wav"), QStringLiteral("Song"));
        job.channel = c.channel;
        job.playlistIndex = c.index;
        job.playlistCount = c.count;
        EXPECT_EQ(outputBaseName(job, c.overrides, c.style, c.numbered), c.expected) << c.name;
    }
}

TEST(OutputBaseName, IsMadeSafe) {
    Job job = Job::make(QStringLiteral("/x.wav"), QStringLiteral("   "));
    job.channel = QStringLiteral("A/B");
    EXPECT_EQ(outputBaseName(job, {}, FilenameStyle::title, false), QStringLiteral("Titel"));
    EXPECT_EQ(outputBaseName(job, {}, FilenameStyle::artistTitle, false), QStringLiteral("A\u29F8B -"));
}

TEST(OutputFolder, SubfolderIsOneSafeLevelBelowTheMusicFolder) {
    const QString music = QStringLiteral("/home/u/Music/Marovelle");
    const struct {
        std::optional<QString> subfolder;
        QString expected;
    } cases[] = {
        {{}, music},
        {QString(), music},
        {QStringLiteral("Summer Mix"), music + QStringLiteral("/Summer Mix")},
        {QStringLiteral(".."), music + QStringLiteral("/_.")},
        {QStringLiteral("."), music + QStringLiteral("/_")},
        {QStringLiteral("../../etc"), music + QStringLiteral("/_.\u29F8..\u29F8etc")},
        {QStringLiteral("/etc/cron.d"), music + QStringLiteral("/\u29F8etc\u29F8cron.d")},
        {QStringLiteral("a\\b"), music + QStringLiteral("/a\u29F5b")},
        {QStringLiteral(" \n\t "), music},
        {QStringLiteral("Mix: Vol 1?"), music + QStringLiteral("/Mix: Vol 1?")},
    };
    for (const auto& c : cases) {
        Job job = Job::make(QStringLiteral("/x.wav"), QStringLiteral("Song"));
        job.subfolder = c.subfolder;
        const QString folder = outputFolder(job, music);
        EXPECT_EQ(folder, c.expected) << c.subfolder.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_TRUE(QDir::cleanPath(folder).startsWith(music));
    }
}

TEST(OutputNamingExtension, TakeOverKeepsTheSourceExtension) {
    EXPECT_EQ(takeOverExtension(QStringLiteral("/in/Song.MP3")), QStringLiteral("MP3"));
    EXPECT_EQ(takeOverExtension(QStringLiteral("/in/a.b.flac")), QStringLiteral("flac"));
    EXPECT_EQ(takeOverExtension(QStringLiteral("/in/noextension")), QStringLiteral("mp3"));
    EXPECT_EQ(outputPath(QStringLiteral("/m"), QStringLiteral("A"), QStringLiteral("wav")), QStringLiteral("/m/A.wav"));
}

}  // namespace
}  // namespace marovelle
