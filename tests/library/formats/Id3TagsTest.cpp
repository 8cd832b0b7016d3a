#include <gtest/gtest.h>

#include "library/formats/Id3Tags.h"
#include "Mp3Bytes.h"
#include "platform/crypto/Sha256.h"

namespace marovelle {
namespace {

using namespace mp3;

const QString variantMessage = QStringLiteral(
    "Dieser Titel verwendet eine besondere ID3-Variante. Der Editor unterstützt ID3v2.3 und ID3v2.4 ohne erweiterte "
    "Header oder Unsynchronisierung; die Datei bleibt unverändert.");

MP3Tags::Document readBytes(const QByteArray& bytes) {
    auto doc = MP3Tags::read(writeFile(bytes));
    EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error().message.toStdString());
    return doc.value_or(MP3Tags::Document{});
}

QStringList idsOf(const MP3Tags::Document& doc) {
    QStringList ids;
    for (const auto& f : doc.frames)
        ids << f.id;
    return ids;
}

TEST(Id3Tags, RefusesEverythingItCannotRewrite) {
    const QByteArray title = frame("TIT2", latin1Text("A"), 3);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"9 bytes", QByteArray(9, 'x'), QStringLiteral("Die MP3-Datei ist unvollständig.")},
        {"ID3v2.2", tag(2, title), variantMessage},
        {"revision 1", tag(3, title, 0, 0, 1), variantMessage},
        {"unsynchronisation", tag(3, title, 0, 0x80), variantMessage},
        {"extended header", tag(4, title, 0, 0x40), variantMessage},
        {"experimental", tag(4, title, 0, 0x20), variantMessage},
        {"footer", tag(4, title, 0, 0x10), variantMessage},
        {"tag size byte above 127", QByteArray("ID3\3\0\0\0\0\x80\0", 10),
         QStringLiteral("Die ID3-Größenangabe ist ungültig.")},
        {"tag size 32 MiB + 1", QByteArray("ID3\3\0\0", 6) + be32(33554433, true),
         QStringLiteral("Die eingebetteten Tags sind größer als 32 MB.")},
        {"file ends inside the tag", tag(3, title, 100).left(60), QStringLiteral("Der ID3-Header ist beschädigt.")},
        {"frame header cut", tag(3, QByteArray("TIT2\0\0\0", 7)), QStringLiteral("Ein ID3-Frame ist unvollständig.")},
        {"lower-case id", tag(3, frame("tit2", latin1Text("A"), 3)),
         QStringLiteral("Ein ID3-Frame hat eine ungültige Kennung.")},
        {"frame size 0", tag(3, frame("TIT2", {}, 3)), QStringLiteral("Ein ID3-Frame hat eine ungültige Länge.")},
        {"v4 frame size byte above 127", tag(4, QByteArray("TIT2\0\0\0\x80\0\0", 10) + QByteArray(128, 'a')),
         QStringLiteral("Die ID3-Größenangabe ist ungültig.")},
        {"compressed frame", tag(4, frame("TIT2", utf8Text(QStringLiteral("A")), 4, 0, 0x40)),
         QStringLiteral("Die Tags enthalten speziell kodierte Frames und können hier nicht sicher bearbeitet werden.")},
        {"data-length frame", tag(4, frame("TIT2", utf8Text(QStringLiteral("A")), 4, 0, 0x01)),
         QStringLiteral("Die Tags enthalten speziell kodierte Frames und können hier nicht sicher bearbeitet werden.")},
        {"byte inside padding", tag(3, title + QByteArray("\0\0\1\0", 4)),
         QStringLiteral("Das ID3-Padding ist beschädigt.")},
    };
    for (const Case& c : cases) {
        // Files that must end early get no audio after them.
        const bool cut = c.bytes.size() < 10 || c.message == u"Der ID3-Header ist beschädigt.";
        const QString path = writeFile(cut ? c.bytes : c.bytes + audio(1));
        const QByteArray before = contents(path);
        const auto doc = MP3Tags::read(path);
        ASSERT_FALSE(doc.has_value()) << c.name;
        EXPECT_EQ(doc.error().message, c.message) << c.name;
        EXPECT_EQ(contents(path), before) << c.name;
    }
}

TEST(Id3Tags, FrameLengthMustStayInsideTheTag) {
    // A frame whose declared size ends one byte past the tag body.
    QByteArray body = frame("TIT2", latin1Text("AB"), 3);
    body[7] = char(body[7] + 1);
    auto doc = MP3Tags::read(writeFile(tag(3, body) + audio(1)));
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error().message, QStringLiteral("Ein ID3-Frame hat eine ungültige Länge."));
    // Ending exactly at the tag end is fine.
    EXPECT_EQ(readBytes(tag(3, frame("TIT2", latin1Text("AB"), 3)) + audio(1)).values.title, u"AB");
}

TEST(Id3Tags, ExtensionDecidesBeforeAnythingIsRead) {
    const auto refused = MP3Tags::read(QDir(freshFolder()).filePath(QStringLiteral("missing.mp4")));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, QStringLiteral("Der Tag-Editor unterstützt MP3-Dateien."));
    EXPECT_TRUE(MP3Tags::read(writeFile(tag(3, {}, 10) + audio(1), QStringLiteral("LOUD.MP3"))).has_value());
    EXPECT_FALSE(MP3Tags::read(QDir(freshFolder()).filePath(QStringLiteral("missing.mp3"))).has_value());
}

TEST(Id3Tags, PlainFileGivesAnEmptyDocumentAndItsFingerprint) {
    const QString path = writeFile(QByteArray(10, 'x'));
    const auto doc = MP3Tags::read(path);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->version, 3);
    EXPECT_TRUE(doc->frames.isEmpty());
    EXPECT_EQ(doc->audioOffset, 0);
    EXPECT_EQ(doc->values, TrackTagValues{});
    EXPECT_FALSE(doc->cover.has_value());
    EXPECT_EQ(doc->fingerprint, Sha256::hex(Sha256::hash(contents(path)).value()));
    EXPECT_EQ(doc->fingerprint.size(), 64);
}

TEST(Id3Tags, FramesAreCarriedWithFlagsAndOffsets) {
    const QByteArray frames = frame("TIT2", latin1Text("First"), 3, 0x40) + frame("TIT2", latin1Text("Second"), 3)
        + frame("PRIV", QByteArray("owner\0data", 10), 3);
    const QByteArray t = tag(3, frames, 10);
    const auto doc = readBytes(t + audio());
    EXPECT_EQ(doc.audioOffset, t.size());
    EXPECT_EQ(idsOf(doc), (QStringList{u"TIT2"_qs, u"TIT2"_qs, u"PRIV"_qs}));
    EXPECT_EQ(doc.frames[0].flags, QByteArray("\x40\0", 2));
    EXPECT_EQ(doc.frames[2].payload, QByteArray("owner\0data", 10));
    EXPECT_EQ(doc.values.title, u"First");
}

TEST(Id3Tags, FrameSizeIsSynchsafeOnlyInVersion4) {
    for (const int version : {3, 4}) {
        const int payload = version == 3 ? 256 : 128;
        const QByteArray body =
            QByteArray("TXXX\0\0\1\0\0\0", 10) + QByteArray(1, '\0') + QByteArray(payload - 1, 'x');
        const auto doc = readBytes(tag(version, body) + audio(1));
        ASSERT_EQ(doc.frames.size(), 1) << version;
        EXPECT_EQ(doc.frames[0].payload.size(), payload) << version;
    }
}

TEST(Id3Tags, TagOfExactly32MiBIsRead) {
    const QByteArray body = frame("TIT2", latin1Text("Big"), 3) + QByteArray(33554432 - 14, '\0');
    const auto doc = readBytes(tag(3, body) + audio(1));
    EXPECT_EQ(doc.values.title, u"Big");
    EXPECT_EQ(doc.audioOffset, 33554442);
}

TEST(Id3Tags, TextDecoding) {
    const struct {
        QByteArray payload;
        std::optional<QString> text;
    } cases[] = {
        {QByteArray("\1\xFF\xFE\x41\0", 5), u"A"_qs},
        {QByteArray("\1\xFE\xFF\0\x41", 5), u"A"_qs},
        {QByteArray("\2\0\x41\0\x42", 5), u"AB"_qs},
        {QByteArray("\3\x41\0\0", 4), u"A"_qs},
        {QByteArray("\3\xC3\xA9", 3), u"\u00e9"_qs},
        {QByteArray("\0\xE9", 2), u"\u00e9"_qs},
        {QByteArray("\3", 1), u""_qs},
        {QByteArray("\7AB", 3), std::nullopt},
        {QByteArray("\3\xFF\xFE", 3), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MP3Tags::decodeText(c.payload), c.text) << c.payload.toHex().toStdString();

    // An undecodable frame gives an empty field and stays.
    const auto doc = readBytes(tag(3, frame("TALB", QByteArray("\7AB", 3), 3)) + audio(1));
    EXPECT_EQ(doc.values.album, QString());
    EXPECT_EQ(doc.frames.size(), 1);
}

TEST(Id3Tags, CommentWithoutDescriptionWins) {
    const auto doc = readBytes(
        tag(3, frame("COMM", comment("eng", "iTunNORM", "numbers"), 3) + frame("COMM", comment("deu", "", "Hallo"), 3))
        + audio(1));
    EXPECT_EQ(doc.values.comment, u"Hallo");
    EXPECT_EQ(doc.frames.size(), 2);
    EXPECT_EQ(MP3Tags::decodeComment(QByteArray("\0eng", 4)), std::nullopt);
    // UTF-16 with an empty described part, as the writer makes it.
    EXPECT_EQ(MP3Tags::decodeComment(QByteArray("\1eng\xFF\xFE\0\0\xFF\xFE\x48\0\x69\0", 14)), u"Hi"_qs);
}

TEST(Id3Tags, CoverPrefersTheFrontPicture) {
    const auto frontSecond = readBytes(
        tag(3, frame("APIC", picture(0, "other"), 3) + frame("APIC", picture(3, "front"), 3)) + audio(1));
    EXPECT_EQ(frontSecond.cover, QByteArray("front"));
    const auto noFront = readBytes(
        tag(3, frame("APIC", picture(4, "back"), 3) + frame("APIC", picture(0, "other"), 3)) + audio(1));
    EXPECT_EQ(noFront.cover, QByteArray("back"));
    // No image bytes after the description: no picture.
    EXPECT_EQ(MP3Tags::decodePicture(QByteArray("\0image/png\0\3desc\0", 17)), std::nullopt);
}

TEST(Id3Tags, Id3v1FillsWhatTheTagLacks) {
    const QByteArray v1 = id3v1("Old Title ", "Old Artist", "Old Album", "1999", "  old note", 5, 17);
    const auto plain = readBytes(audio() + v1);
    EXPECT_EQ(plain.version, 3);
    EXPECT_EQ(idsOf(plain), (QStringList{u"TIT2"_qs, u"TPE1"_qs, u"TALB"_qs, u"TYER"_qs, u"TRCK"_qs, u"TCON"_qs,
                                         u"COMM"_qs}));
    EXPECT_EQ(plain.values.title, u"Old Title");
    EXPECT_EQ(plain.values.year, u"1999");
    EXPECT_EQ(plain.values.track, u"5");
    EXPECT_EQ(plain.values.genre, u"(17)");
    EXPECT_EQ(plain.values.comment, u"old note");
    EXPECT_EQ(plain.frames[0].payload, QByteArray("\1\xFF\xFEO\0l\0d\0 \0T\0i\0t\0l\0e\0", 21));

    const auto v4 = readBytes(tag(4, frame("TIT2", utf8Text(u"New"_qs), 4)) + audio() + v1);
    EXPECT_EQ(v4.values.title, u"New");
    EXPECT_EQ(v4.values.artist, u"Old Artist");
    EXPECT_EQ(idsOf(v4).mid(0, 5), (QStringList{u"TIT2"_qs, u"TPE1"_qs, u"TALB"_qs, u"TDRC"_qs, u"TRCK"_qs}));
    EXPECT_EQ(v4.values.year, u"1999");
}

}  // namespace
}  // namespace marovelle
