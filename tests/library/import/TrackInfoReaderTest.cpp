#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include "ImportFixtures.h"
#include "library/import/TrackInfoReader.h"
#include "platform/process/ToolDiscovery.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {
namespace {

class TrackInfoReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::freshFolder(QStringLiteral("trackinfo"));
        data = QDir(folder).filePath(QStringLiteral("data"));
        ffprobe = findExecutable(QStringLiteral("ffprobe"));
        ffmpeg = findExecutable(QStringLiteral("ffmpeg"));
        ASSERT_TRUE(ffprobe && ffmpeg) << "ffmpeg and ffprobe are needed (scripts/setup installs them)";
    }
    QString path(const QString& name) const { return QDir(folder).filePath(name); }
    QString thumbnailOf(const QUuid& id) const {
        return QDir(data).filePath(QStringLiteral("Cover/") + id.toString(QUuid::WithoutBraces).toUpper() +
                                   QStringLiteral(".jpg"));
    }
    TrackInfoReader reader() { return TrackInfoReader(work, ffprobe, ffmpeg, data); }

    BackgroundWork work;
    QString folder, data;
    std::optional<QString> ffprobe, ffmpeg;
};

TEST_F(TrackInfoReaderTest, Mp3TagsAndPngCoverByteForByte) {
    const QString tone = path(QStringLiteral("tone.mp3"));
    const QString png = path(QStringLiteral("c.png"));
    test::makeTone(tone, 2);
    test::makePicture(png, QStringLiteral("red"));
    const QString song = path(QStringLiteral("Band - Name.mp3"));
    test::runFfmpeg({QStringLiteral("-i"), tone, QStringLiteral("-i"), png, QStringLiteral("-map"), QStringLiteral("0"),
                     QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("copy"),
                     QStringLiteral("-id3v2_version"), QStringLiteral("3"), QStringLiteral("-disposition:v"),
                     QStringLiteral("attached_pic"), QStringLiteral("-metadata"), QStringLiteral("title=Tag Title"),
                     QStringLiteral("-metadata"), QStringLiteral("album=Tag Album"), QStringLiteral("-metadata"),
                     QStringLiteral("date=2019-05-01"), song});

    const QUuid id = QUuid::createUuid();
    const QString cover = path(QStringLiteral("work/cover.jpg"));
    QDir().mkpath(path(QStringLiteral("work")));
    const TrackInfo info = reader().read(song, cover, id);

    EXPECT_EQ(info.title, QStringLiteral("Tag Title"));
    EXPECT_EQ(info.artist, QStringLiteral("Band")) << "a missing artist comes from the name";
    EXPECT_EQ(info.album, QStringLiteral("Tag Album"));
    EXPECT_EQ(info.year, QStringLiteral("2019"));
    ASSERT_TRUE(info.duration.has_value());
    EXPECT_NEAR(*info.duration, 2.0, 0.1);
    EXPECT_EQ(info.thumbnail, thumbnailOf(id));
    EXPECT_EQ(test::readBytes(cover), test::readBytes(png));
    EXPECT_EQ(test::readBytes(thumbnailOf(id)), test::readBytes(png));
}

TEST_F(TrackInfoReaderTest, FlacAndOggTagsInEitherPlaceAndLetterCase) {
    const QString jpg = path(QStringLiteral("c.jpg"));
    test::makePicture(jpg, QStringLiteral("blue"));
    const QString tone = path(QStringLiteral("tone.wav"));
    test::makeTone(tone, 1);
    const QString flac = path(QStringLiteral("x.flac"));
    test::runFfmpeg({QStringLiteral("-i"), tone, QStringLiteral("-i"), jpg, QStringLiteral("-map"), QStringLiteral("0"),
                     QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("flac"),
                     QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-disposition:v"),
                     QStringLiteral("attached_pic"), QStringLiteral("-metadata"), QStringLiteral("TITLE=Flac Title"),
                     QStringLiteral("-metadata"), QStringLiteral("ARTIST=Flac Artist"), flac});
    const QUuid flacID = QUuid::createUuid();
    const TrackInfo flacInfo = reader().read(flac, path(QStringLiteral("cover-flac.jpg")), flacID);
    EXPECT_EQ(flacInfo.title, QStringLiteral("Flac Title"));
    EXPECT_EQ(flacInfo.artist, QStringLiteral("Flac Artist"));
    EXPECT_EQ(test::readBytes(thumbnailOf(flacID)), test::readBytes(jpg));

    const QString ogg = path(QStringLiteral("y.ogg"));
    test::makeTone(ogg, 1, {QStringLiteral("-metadata"), QStringLiteral("title=Ogg Title"), QStringLiteral("-metadata"),
                            QStringLiteral("artist=Ogg Artist")});
    const QUuid oggID = QUuid::createUuid();
    const TrackInfo oggInfo = reader().read(ogg, path(QStringLiteral("cover-ogg.jpg")), oggID);
    EXPECT_EQ(oggInfo.title, QStringLiteral("Ogg Title"));
    EXPECT_EQ(oggInfo.artist, QStringLiteral("Ogg Artist"));
    EXPECT_FALSE(oggInfo.thumbnail.has_value());
    EXPECT_FALSE(QFileInfo::exists(thumbnailOf(oggID)));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("cover-ogg.jpg"))));
}

TEST_F(TrackInfoReaderTest, UntaggedOrUnreadableFilesAreNamedFromTheFileName) {
    const QString wav = path(QStringLiteral("Artist - One - More.wav"));
    test::makeTone(wav, 1);
    const TrackInfo untagged = reader().read(wav, path(QStringLiteral("c1.jpg")), QUuid::createUuid());
    EXPECT_EQ(untagged.artist, QStringLiteral("Artist"));
    EXPECT_EQ(untagged.title, QStringLiteral("One - More"));
    EXPECT_TRUE(untagged.duration.has_value());

    const QString text = path(QStringLiteral("-notes - Read me.mp3"));
    test::writeBytes(text, "this is no audio");
    const TrackInfo notAudio = reader().read(text, path(QStringLiteral("c2.jpg")), QUuid::createUuid());
    EXPECT_EQ(notAudio, (TrackInfo{QStringLiteral("Read me"), QStringLiteral("-notes"), {}, {}, {}, {}}));

    const TrackInfo noTools =
        TrackInfoReader(work, std::nullopt, std::nullopt, data).read(wav, path(QStringLiteral("c3.jpg")), QUuid::createUuid());
    EXPECT_EQ(noTools, (TrackInfo{QStringLiteral("One - More"), QStringLiteral("Artist"), {}, {}, {}, {}}));
}

TEST(TrackInfoFileName, SplitsArtistAndTitleAtSpacedHyphens) {
    const struct {
        const char* name;
        TrackInfo before;
        QString fileName;
        std::optional<QString> title;
        std::optional<QString> artist;
    } cases[] = {
        {"artist and joined title", {}, QStringLiteral("Artist - One - More.mp3"), QStringLiteral("One - More"),
         QStringLiteral("Artist")},
        {"no separator: whole name, no artist", {}, QStringLiteral("Intro.mp3"), QStringLiteral("Intro"), {}},
        {"no separator keeps its blanks", {}, QStringLiteral("Solo  .mp3"), QStringLiteral("Solo  "), {}},
        {"empty artist stays present", {}, QStringLiteral(" - Title.mp3"), QStringLiteral("Title"), QString()},
        {"tag title kept", TrackInfo{QStringLiteral("Tagged"), {}, {}, {}, {}, {}}, QStringLiteral("Band - Song.mp3"),
         QStringLiteral("Tagged"), QStringLiteral("Band")},
        {"tag artist kept", TrackInfo{{}, QStringLiteral("Tag Band"), {}, {}, {}, {}}, QStringLiteral("Band - Song.mp3"),
         QStringLiteral("Song"), QStringLiteral("Tag Band")},
        {"empty tag title is a title", TrackInfo{QString(), {}, {}, {}, {}, {}}, QStringLiteral("Band - Song.mp3"),
         QString(), QStringLiteral("Band")},
        {"only the last extension goes", {}, QStringLiteral("a.b - c.d.mp3"), QStringLiteral("c.d"),
         QStringLiteral("a.b")},
        {"tabs trimmed", {}, QStringLiteral("\tA\t - \tB .wav"), QStringLiteral("B"), QStringLiteral("A")},
    };
    for (const auto& c : cases) {
        TrackInfo info = c.before;
        TrackInfoReader::fillFromFileName(info, c.fileName);
        EXPECT_EQ(info.title, c.title) << c.name;
        EXPECT_EQ(info.artist, c.artist) << c.name;
    }
}

TEST(TrackInfoProbe, ReadsDurationAndTagsAsTheFileHoldsThem) {
    const auto probe = [](const char* text) { return QJsonDocument::fromJson(text).object(); };
    const TrackInfo a = TrackInfoReader::tagsFromProbe(probe(
        R"({"format":{"duration":"12.5","tags":{"Title":"","DATE":"99","author":"Writer"}},"streams":[]})"));
    EXPECT_EQ(a, (TrackInfo{QString(), QStringLiteral("Writer"), {}, QStringLiteral("99"), 12.5, {}}));

    for (const char* duration : {R"({"format":{"duration":"0"}})", R"({"format":{"duration":"-3"}})",
                                 R"({"format":{"duration":"N/A"}})", R"({"format":{"duration":"inf"}})", "{}"})
        EXPECT_FALSE(TrackInfoReader::tagsFromProbe(probe(duration)).duration.has_value()) << duration;

    // The container's tags win over the audio stream's.
    const TrackInfo b = TrackInfoReader::tagsFromProbe(probe(
        R"({"format":{"tags":{"artist":"Container"}},"streams":[{"codec_type":"audio","tags":{"ARTIST":"Stream","album":"S"}}]})"));
    EXPECT_EQ(b.artist, QStringLiteral("Container"));
    EXPECT_EQ(b.album, QStringLiteral("S"));
}

}  // namespace
}  // namespace marovelle
