#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include "library/formats/RekordboxLibrary.h"
#include "support/TestSupport.h"

using namespace marovelle;
using Track = RekordboxLibrary::Track;

namespace {

std::expected<RekordboxLibrary, RekordboxLibrary::ReadError> readText(const QString& xml) {
    QBuffer document;
    document.setData(xml.toUtf8());
    document.open(QIODevice::ReadOnly);
    return RekordboxLibrary::read(document);
}

RekordboxLibrary readOK(const QString& xml) {
    auto result = readText(xml);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().description().toStdString());
    return result.value_or(RekordboxLibrary());
}

// A collection with one track whose attributes and children are given.
RekordboxLibrary readTrack(const QString& attributes, const QString& children = {}) {
    return readOK(QStringLiteral("<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"1\" %1>%2</TRACK></COLLECTION>"
                                 "</DJ_PLAYLISTS>")
                      .arg(attributes, children));
}

}  // namespace

TEST(RekordboxReader, TrackAttributeTolerances) {
    struct Case {
        const char* attributes;
        std::optional<double> bpm;
        int stars;
        std::optional<QString> location;
    };
    const Case cases[] = {
        {R"(AverageBpm="0.00")", std::nullopt, 0, std::nullopt},
        {R"(AverageBpm="126.50" Rating="51")", 126.5, 1, std::nullopt},
        {R"(AverageBpm=" 126" Rating="-60")", std::nullopt, 0, std::nullopt},
        {R"(AverageBpm="126,5" Rating="4.5")", std::nullopt, 0, std::nullopt},
        {R"(AverageBpm="inf" Rating="50")", std::nullopt, 0, std::nullopt},
        {R"(AverageBpm="1e999" Rating="204")", std::nullopt, 4, std::nullopt},
        {R"(AverageBpm="+120" Rating="+255")", 120, 5, std::nullopt},
        {R"(Rating="300")", std::nullopt, 5, std::nullopt},
        {R"(Rating="+-51")", std::nullopt, 0, std::nullopt},
        {R"(Rating="99999999999999999999")", std::nullopt, 0, std::nullopt},
        {R"(Location="file://localhost/Users/dj/Music/A%20B.mp3")", std::nullopt, 0,
         QStringLiteral("/Users/dj/Music/A B.mp3")},
        {R"(Location="file:///Music/%C3%A4.mp3")", std::nullopt, 0, QStringLiteral("/Music/ä.mp3")},
        {R"(Location="https://example.com/a.mp3")", std::nullopt, 0, std::nullopt},
        {R"(Location="C:\Music\a.mp3")", std::nullopt, 0, std::nullopt},
        {R"(Location="file://localhost")", std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto library = readTrack(QString::fromUtf8(c.attributes));
        ASSERT_EQ(library.tracks.size(), 1u) << c.attributes;
        const Track& t = library.tracks[0];
        EXPECT_EQ(t.bpm, c.bpm) << c.attributes;
        EXPECT_EQ(t.stars, c.stars) << c.attributes;
        EXPECT_EQ(t.location, c.location) << c.attributes;
    }
}

TEST(RekordboxReader, TempoAndMarkTolerances) {
    struct Case {
        const char* children;
        std::optional<double> gridStart;
        int gridBeat;
        std::vector<RekordboxLibrary::Mark> marks;
    };
    const Case cases[] = {
        // Only the first usable TEMPO counts.
        {R"(<TEMPO Inizio="x" Bpm="120"/><TEMPO Inizio="0.5" Bpm="0"/><TEMPO Inizio="1.5" Bpm="120" Battito="7"/>)"
         R"(<TEMPO Inizio="2.5" Bpm="120"/>)",
         1.5, 4, {}},
        {R"(<TEMPO Inizio="-0.2" Bpm="120" Battito="0"/>)", -0.2, 1, {}},
        {R"(<TEMPO Inizio="0.2" Bpm="120" Battito="two"/>)", 0.2, 1, {}},
        {R"(<POSITION_MARK Start="-0.5"/><POSITION_MARK Type="4" Start="1" End="0.5"/>)", std::nullopt, 1,
         {{4, -1, 1.0, 0.5, QString(), std::nullopt}}},
        {R"(<POSITION_MARK Name="A" Type="0" Start="2" Num="3" Red="255" Green="0" Blue="300"/>)"
         R"(<POSITION_MARK Start="3" Red="1" Green="2" Blue="3"/><POSITION_MARK Type="nine" Start="4"/>)",
         std::nullopt, 1,
         {{0, 3, 2.0, std::nullopt, QStringLiteral("A"), std::nullopt},
          {0, -1, 3.0, std::nullopt, QString(), CueColor(0x010203)},
          {0, -1, 4.0, std::nullopt, QString(), std::nullopt}}},
    };
    for (const Case& c : cases) {
        const auto library = readTrack(QString(), QString::fromUtf8(c.children));
        ASSERT_EQ(library.tracks.size(), 1u) << c.children;
        const Track& t = library.tracks[0];
        EXPECT_EQ(t.gridStart, c.gridStart) << c.children;
        EXPECT_EQ(t.gridBeat, c.gridBeat) << c.children;
        EXPECT_EQ(t.marks, c.marks) << c.children;
    }
}

TEST(RekordboxReader, TracksWithoutIDAreDroppedWithTheirMarks) {
    const auto library = readOK(QStringLiteral(R"(<DJ_PLAYLISTS><COLLECTION>
        <TRACK Name="no id"><POSITION_MARK Start="1"/></TRACK>
        <TRACK TrackID="" Name="empty id"/>
        <TRACK TrackID="7" Name="kept"/>
        </COLLECTION></DJ_PLAYLISTS>)"));
    ASSERT_EQ(library.tracks.size(), 1u);
    EXPECT_EQ(library.tracks[0].name, QStringLiteral("kept"));
    EXPECT_TRUE(library.tracks[0].marks.empty());
}

TEST(RekordboxReader, ProductText) {
    EXPECT_EQ(readOK(QStringLiteral("<DJ_PLAYLISTS/>")), RekordboxLibrary());
    EXPECT_EQ(readOK(QStringLiteral("<DJ_PLAYLISTS><PRODUCT Version=\"6.8\"/></DJ_PLAYLISTS>")).product,
              QStringLiteral("6.8"));
    EXPECT_EQ(readOK(QStringLiteral("<DJ_PLAYLISTS><PRODUCT/></DJ_PLAYLISTS>")).product, QString());
    EXPECT_EQ(readOK(QStringLiteral("<DJ_PLAYLISTS><PRODUCT Name=\"rekordbox\" Version=\"7.0\"/></DJ_PLAYLISTS>"))
                  .product,
              QStringLiteral("rekordbox 7.0"));
}

TEST(RekordboxReader, PlaylistTree) {
    const auto library = readOK(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
        <DJ_PLAYLISTS Version="1.0.0"><!-- made by hand --><?pi ignored?>
          <PLAYLISTS>
            <NODE Type="0" Name="ROOT" Count="2">
              <NODE Type="0" Name="House" Count="1">
                <NODE Type="0" Name="" Count="1">
                  <NODE Name="Peak" Type="1" KeyType="0" Entries="3">
                    <TRACK Key="5"/><TRACK/><TRACK Key="5"/>
                  </NODE>
                </NODE>
              </NODE>
              <NODE Name="By path" Type="1" KeyType="1" Entries="1">
                <TRACK Key="file://localhost/a.mp3"/>
              </NODE>
            </NODE>
          </PLAYLISTS>
        </DJ_PLAYLISTS>)"));
    ASSERT_EQ(library.playlists.size(), 2u);
    EXPECT_EQ(library.path(library.playlists[0]), QStringList({QStringLiteral("House"), QStringLiteral("Peak")}));
    EXPECT_EQ(library.playlists[0].trackIDs, QStringList({QStringLiteral("5"), QStringLiteral("5")}));
    EXPECT_EQ(library.path(library.playlists[1]), QStringList{QStringLiteral("By path")});
    EXPECT_EQ(library.playlists[1].trackIDs, QStringList{QStringLiteral("file://localhost/a.mp3")});
    EXPECT_EQ(library.folders, std::vector<RekordboxLibrary::Folder>{{QStringLiteral("House")}});

    // Without a root node a top-level playlist's path is its own name.
    const auto flat = readOK(QStringLiteral(
        R"(<DJ_PLAYLISTS><PLAYLISTS><NODE Type="1" Name="Solo"><TRACK Key="1"/></NODE></PLAYLISTS></DJ_PLAYLISTS>)"));
    ASSERT_EQ(flat.playlists.size(), 1u);
    EXPECT_EQ(flat.path(flat.playlists[0]), QStringList{QStringLiteral("Solo")});
}

// `depth` NODE elements nested inside each other: a root, named folders, and a playlist
// innermost.
QString nestedTree(qsizetype depth) {
    QString xml = QStringLiteral("<DJ_PLAYLISTS><PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\">");
    for (qsizetype level = 1; level < depth - 1; ++level)
        xml += QStringLiteral("<NODE Name=\"f%1\">").arg(level);
    xml += QStringLiteral("<NODE Type=\"1\" Name=\"Peak\"><TRACK Key=\"1\"/></NODE>");
    for (qsizetype level = 1; level < depth - 1; ++level)
        xml += QStringLiteral("</NODE>");
    return xml + QStringLiteral("</NODE></PLAYLISTS></DJ_PLAYLISTS>");
}

TEST(RekordboxReader, FolderTreesShareTheirAncestors) {
    const qsizetype limit = RekordboxLibrary::maxNodeDepth;
    const auto deepest = readOK(nestedTree(limit));
    ASSERT_EQ(deepest.folders.size(), size_t(limit - 2));
    for (size_t i = 0; i < deepest.folders.size(); ++i)
        EXPECT_EQ(deepest.folders[i].parent, qsizetype(i) - 1) << i;
    ASSERT_EQ(deepest.playlists.size(), 1u);
    const QStringList path = deepest.path(deepest.playlists[0]);
    ASSERT_EQ(path.size(), limit - 1);
    EXPECT_EQ(path.first(), QStringLiteral("f1"));
    EXPECT_EQ(path.last(), QStringLiteral("Peak"));

    // One level more, or an attacker's 200,000, is refused at the first level too many.
    for (const qsizetype depth : {limit + 1, qsizetype(200000)}) {
        const auto refused = readText(nestedTree(depth));
        ASSERT_FALSE(refused) << depth;
        EXPECT_EQ(refused.error().description(),
                  QStringLiteral("Die Datei ließ sich nicht lesen: Die Playlist-Ordner sind mehr als 64 Ebenen tief "
                                 "verschachtelt (Zeile 1)."));
    }
    // Other elements nested without end are refused as well.
    const qsizetype tooDeep = RekordboxLibrary::maxElementDepth + 1;
    const auto unknown = readText(QStringLiteral("<DJ_PLAYLISTS>") + QStringLiteral("<x>").repeated(tooDeep - 1) +
                                  QStringLiteral("</x>").repeated(tooDeep - 1) + QStringLiteral("</DJ_PLAYLISTS>"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().description(),
              QStringLiteral("Die Datei ließ sich nicht lesen: Die Elemente sind mehr als 100 Ebenen tief verschachtelt "
                             "(Zeile 1)."));
    EXPECT_TRUE(readText(QStringLiteral("<DJ_PLAYLISTS>") + QStringLiteral("<x>").repeated(tooDeep - 2) +
                         QStringLiteral("</x>").repeated(tooDeep - 2) + QStringLiteral("</DJ_PLAYLISTS>")));
}

TEST(RekordboxReader, AttributesPerElementAreBounded) {
    const auto track = [](qsizetype attributes) {
        QString xml = QStringLiteral("<DJ_PLAYLISTS>\n<COLLECTION><TRACK TrackID=\"1\"");
        for (qsizetype i = 1; i < attributes; ++i)
            xml += QStringLiteral(" a%1='='").arg(i);
        return xml + QStringLiteral("/></COLLECTION></DJ_PLAYLISTS>");
    };
    EXPECT_EQ(readText(track(RekordboxLibrary::maxAttributes)).value_or(RekordboxLibrary()).tracks.size(), 1u);
    const auto refused = readText(track(RekordboxLibrary::maxAttributes + 1));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(),
              QStringLiteral("Die Datei ließ sich nicht lesen: Ein Element hat mehr als 256 Attribute (Zeile 2)."));

    // Only attributes count: not "=" in values, text, comments, CDATA or instructions.
    const QString many(1000, u'=');
    const auto library = readOK(QStringLiteral("<DJ_PLAYLISTS><!-- <a %1> --><?pi %1?><PRODUCT Name=\"%1\" "
                                               "Version='>%1'>%1<![CDATA[<b %1>]]></PRODUCT></DJ_PLAYLISTS>")
                                    .arg(many));
    EXPECT_EQ(library.product, many + u' ' + u'>' + many);
}

TEST(RekordboxReader, Failures) {
    using Kind = RekordboxLibrary::ReadError::Kind;
    const std::pair<const char*, Kind> cases[] = {
        {"not xml at all", Kind::broken},
        {"", Kind::broken},
        {"<DJ_PLAYLISTS><COLLECTION>", Kind::broken},
        {"<DJ_PLAYLISTS></COLLECTION>", Kind::broken},
        {"<plist><dict/></plist>", Kind::notRekordbox},
        // No document type at all: entities are never declared, expanded or fetched.
        {R"(<!DOCTYPE DJ_PLAYLISTS [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>)"
         R"(<DJ_PLAYLISTS><PRODUCT Name="&b;"/></DJ_PLAYLISTS>)",
         Kind::broken},
        {R"(<!DOCTYPE DJ_PLAYLISTS SYSTEM "file:///etc/passwd"><DJ_PLAYLISTS/>)", Kind::broken},
        {R"(<DJ_PLAYLISTS><PRODUCT Name="&undeclared;"/></DJ_PLAYLISTS>)", Kind::broken},
    };
    for (const auto& [xml, kind] : cases) {
        const auto result = readText(QString::fromUtf8(xml));
        ASSERT_FALSE(result.has_value()) << xml;
        EXPECT_EQ(result.error().kind, kind) << xml;
    }
    // Unknown elements and undeclared prefixes are no reason to fail.
    EXPECT_TRUE(readText(QStringLiteral("<x:DJ_PLAYLISTS><DJ_PLAYLISTS/><y:other a:b=\"1\"/></x:DJ_PLAYLISTS>")));
}

TEST(RekordboxReader, ErrorDescriptions) {
    EXPECT_EQ((RekordboxLibrary::ReadError{RekordboxLibrary::ReadError::broken, QStringLiteral("a.xml")}).description(),
              QStringLiteral("Die Datei ließ sich nicht lesen: a.xml"));
    EXPECT_EQ((RekordboxLibrary::ReadError{RekordboxLibrary::ReadError::notRekordbox, {}}).description(),
              QStringLiteral(
                  "Das ist keine rekordbox-XML. In rekordbox: Datei → Sammlung im XML-Format exportieren."));
    const auto missing = RekordboxLibrary::readFile(test::tempRoot() + QStringLiteral("/nope/collection.xml"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().detail, QStringLiteral("collection.xml"));
    const auto truncated = readText(QStringLiteral("<DJ_PLAYLISTS>\n<COLLECTION>\n<TRACK"));
    ASSERT_FALSE(truncated);
    EXPECT_TRUE(truncated.error().description().startsWith(QStringLiteral("Die Datei ließ sich nicht lesen: ")));
}

TEST(RekordboxReader, ReadsTheGoldenDocumentBack) {
    const auto library = RekordboxLibrary::readFile(test::sourcePath(QStringLiteral("tests/fixtures/rekordbox/small-library.xml")));
    ASSERT_TRUE(library.has_value());
    EXPECT_EQ(library->product, QStringLiteral("Marovelle 1.2 <beta>"));
    ASSERT_EQ(library->tracks.size(), 3u);
    const Track& first = library->tracks[0];
    EXPECT_EQ(first.name, QStringLiteral("Night \"Drive\" & More"));
    EXPECT_EQ(first.location, QStringLiteral("/Music/Deep & House/Café Track.mp3"));
    EXPECT_EQ(first.stars, 3);
    EXPECT_EQ(first.totalTime, 242);
    EXPECT_EQ(first.playCount, 3);
    EXPECT_EQ(first.gridStart, 0.275);
    EXPECT_EQ(first.gridBPM, 128);
    EXPECT_EQ(first.marks.size(), 5u);
    EXPECT_EQ(library->tracks[2].location, QStringLiteral("/Music/Ünïcode+;'x.flac"));
    EXPECT_EQ(library->tracks[2].name, QStringLiteral("It's <3"));
    ASSERT_EQ(library->playlists.size(), 3u);
    EXPECT_EQ(library->path(library->playlists[0]), QStringList({QStringLiteral("House"), QStringLiteral("Deep"),
                                                       QStringLiteral("Late")}));
    EXPECT_EQ(library->playlists[0].trackIDs,
              QStringList({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1")}));
    EXPECT_EQ(library->folders.size(), 2u);
}
