#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "library/formats/RekordboxLibrary.h"
#include "support/TestSupport.h"

using namespace marovelle;
using ExportNode = RekordboxLibrary::ExportNode;
using ExportTrack = RekordboxLibrary::ExportTrack;

namespace {

QByteArray fixture(const QString& name) {
    QFile file(test::sourcePath(QStringLiteral("tests/fixtures/rekordbox/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

ExportTrack exportTrack(const QString& path) {
    ExportTrack t;
    t.path = path;
    return t;
}

Date noonUTC(int year, int month, int day) {
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC));
}

std::vector<ExportTrack> smallLibrary() {
    DJMemory memory;
    memory.gridOffset = 0.25;
    memory.bpm = 128;
    memory.cuePoint = 0.003;
    memory.memoryCues = {
        {QUuid::createUuid(), 0.0, std::nullopt, QStringLiteral("Start"), std::nullopt},
        {QUuid::createUuid(), 10.002, 11.88, QStringLiteral("Drop loop"), CueColor(CueColor::Swatch::red)},
    };
    // The first loop is the "Drop loop" cue already; the second has no cue and gets one.
    memory.loops = {{QUuid::createUuid(), 10.0, 4, QStringLiteral("Loop")},
                    {QUuid::createUuid(), 30.0, 8, QStringLiteral("Build")}};
    memory.hotCues[0] = 1.0;
    memory.hotCueNames[0] = QStringLiteral("Intro");
    memory.hotCueColors[0] = CueColor(CueColor::Swatch::green);
    memory.hotCues[2] = 60.5;
    memory.hotLoopEnds[2] = 62.375;

    ExportTrack first = exportTrack(QStringLiteral("/Music/Deep & House/Café Track.mp3"));
    first.title = QStringLiteral("Night \"Drive\" & More");
    first.artist = QStringLiteral("DJ <A>");
    first.genre = QStringLiteral("Deep House");
    first.bpm = 122;  // the memory's tempo wins
    first.key = QStringLiteral("8A");
    first.rating = 4;
    first.duration = 241.5;
    first.playCount = 3;
    first.added = noonUTC(2024, 3, 5);
    first.memory = memory;
    first.timeShift = 0.0250567;
    ExportTrack second = exportTrack(QStringLiteral("/Music/plain.wav"));
    second.title = QStringLiteral("Plain");
    DJMemory gridWithoutTempo;
    gridWithoutTempo.gridOffset = 1.0;
    ExportTrack third = exportTrack(QStringLiteral("/Music/Ünïcode+;'x.flac"));
    third.title = QStringLiteral("It's <3");
    third.rating = 1;
    third.duration = 59.4;
    third.memory = gridWithoutTempo;
    return {first, second, third};
}

}  // namespace

TEST(RekordboxWriter, EmptyLibraryIsTheFixedLines) {
    EXPECT_EQ(RekordboxLibrary::write({}, {}, QStringLiteral("2.30.0")), fixture(QStringLiteral("empty.xml")));
}

TEST(RekordboxWriter, SmallLibraryMatchesGoldenDocument) {
    const std::vector<ExportNode> nodes{
        ExportNode::makeFolder(QStringLiteral("House"),
                               {ExportNode::makeFolder(QStringLiteral("Deep"),
                                                       {ExportNode::makePlaylist(QStringLiteral("Late"), {0, 2, 0})}),
                                ExportNode::makePlaylist(QStringLiteral("Empty"), {})}),
        ExportNode::makePlaylist(QStringLiteral("All"), {0, 1, 2}),
    };
    const QByteArray written = RekordboxLibrary::write(smallLibrary(), nodes, QStringLiteral("1.2 <beta>"));
    EXPECT_EQ(QString::fromUtf8(written).toStdString(),
              QString::fromUtf8(fixture(QStringLiteral("small-library.xml"))).toStdString());
}

TEST(RekordboxWriter, FoldersBelowTheDepthLimitAreLeftOutButStillCounted) {
    ExportNode node = ExportNode::makeFolder(QStringLiteral("F32"), {ExportNode::makePlaylist(QStringLiteral("Deepest"), {})});
    // F31 is the last folder written: its folder child F32 is dropped with everything below,
    // its playlist child is written, and its count still names both.
    node = ExportNode::makeFolder(QStringLiteral("F31"), {node, ExportNode::makePlaylist(QStringLiteral("Beside"), {})});
    for (int depth = 30; depth >= 0; --depth)
        node = ExportNode::makeFolder(QStringLiteral("F%1").arg(depth), {node});
    const QString text = QString::fromUtf8(RekordboxLibrary::write({}, {node}, QStringLiteral("1")));
    EXPECT_TRUE(text.contains(QStringLiteral("<NODE Type=\"0\" Name=\"F31\" Count=\"2\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<NODE Type=\"0\" Name=\"F30\" Count=\"1\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("Name=\"Beside\" Type=\"1\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("F32")));
    EXPECT_FALSE(text.contains(QStringLiteral("Deepest")));
}

TEST(RekordboxWriter, Escaping) {
    EXPECT_EQ(RekordboxLibrary::escape(QStringLiteral("a&b\"c'd<e>f")),
              QStringLiteral("a&amp;b&quot;c&apos;d&lt;e&gt;f"));
    EXPECT_EQ(RekordboxLibrary::escape(QStringLiteral("x\u0001y\tz\n\r\u001Fü😀")), QStringLiteral("xy\tz\n\rü😀"));
}

TEST(RekordboxWriter, LocationEncoding) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/a b&c.mp3"), QStringLiteral("/a%20b%26c.mp3")},
        {QStringLiteral("/Mä/x.mp3"), QStringLiteral("/M%C3%A4/x.mp3")},
        {QStringLiteral("/k+;'#?%[].mp3"), QStringLiteral("/k%2B%3B%27%23%3F%25%5B%5D.mp3")},
        {QStringLiteral("/!$()*,-.:=_~@.mp3"), QStringLiteral("/!$()*,-.:=_~@.mp3")},
    };
    for (const auto& [path, encoded] : cases)
        EXPECT_EQ(RekordboxLibrary::encodedLocation(path), encoded) << path.toStdString();
}

TEST(RekordboxWriter, KindsRatingsAndDurations) {
    EXPECT_EQ(RekordboxLibrary::kind(QStringLiteral("mp3")), QStringLiteral("MP3 File"));
    EXPECT_EQ(RekordboxLibrary::kind(QStringLiteral("M4A")), QStringLiteral("M4A File"));
    EXPECT_EQ(RekordboxLibrary::kind(QStringLiteral("mp4")), QStringLiteral("M4A File"));
    EXPECT_EQ(RekordboxLibrary::kind(QStringLiteral("aif")), QStringLiteral("AIFF File"));
    EXPECT_EQ(RekordboxLibrary::kind(QStringLiteral("Opus")), QStringLiteral("OPUS File"));
    EXPECT_EQ(RekordboxLibrary::kind(QString()), QStringLiteral(" File"));

    const std::pair<std::optional<int>, const char*> ratings[] = {
        {std::nullopt, "0"}, {0, "0"}, {1, "51"}, {2, "51"}, {3, "102"}, {5, "204"}, {6, "255"}, {7, "255"}};
    for (const auto& [rating, expected] : ratings) {
        ExportTrack t = exportTrack(QStringLiteral("/x"));
        t.rating = rating;
        const QString text = QString::fromUtf8(RekordboxLibrary::write({t}, {}, QStringLiteral("1")));
        EXPECT_TRUE(text.contains(QStringLiteral("Rating=\"%1\"").arg(QLatin1String(expected)))) << expected;
    }
    // Not finite: written as nothing rather than "nan".
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DJMemory memory;
    memory.hotCues[1] = nan;
    ExportTrack t = exportTrack(QStringLiteral("/x.wav"));
    t.bpm = nan;
    t.duration = nan;
    t.memory = memory;
    const QString text = QString::fromUtf8(RekordboxLibrary::write({t}, {}, QStringLiteral("1")));
    EXPECT_TRUE(text.contains(QStringLiteral("TotalTime=\"0\" AverageBpm=\"0.00\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("nan")));
}

TEST(RekordboxWriter, ExportMemoryCuesPutTheCuePointFirst) {
    DJMemory memory;
    memory.cuePoint = 5.0;
    memory.memoryCues = {{QUuid::createUuid(), 1.0, std::nullopt, std::nullopt, std::nullopt}};
    auto cues = RekordboxLibrary::exportMemoryCues(memory, std::nullopt);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].start, 5.0);
    EXPECT_FALSE(cues[0].name);

    // A saved loop 24 ms longer than its cue's 2.048 s still counts as written.
    memory.cuePoint.reset();
    memory.memoryCues = {{QUuid::createUuid(), 10.002, 12.05, std::nullopt, std::nullopt}};
    memory.loops = {{QUuid::createUuid(), 10.0, 4, std::nullopt}};
    EXPECT_EQ(RekordboxLibrary::exportMemoryCues(memory, 120).size(), 1u);
    // Without a tempo saved loops have no length and are not written.
    memory.memoryCues.clear();
    EXPECT_TRUE(RekordboxLibrary::exportMemoryCues(memory, std::nullopt).empty());
}
