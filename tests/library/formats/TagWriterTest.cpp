#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

#include <filesystem>

#include "library/formats/TagWriter.h"
#include "Mp3Bytes.h"

namespace marovelle {
namespace {

using namespace mp3;

const QUuid trackID = QUuid::fromString(QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));

QStringList idsOf(const QList<MP3Tags::Frame>& frames) {
    QStringList ids;
    for (const auto& f : frames)
        ids << f.id;
    return ids;
}

// One file on disk, its Document and a save into a data folder of its own.
struct Fixture {
    QString path;
    QString dataFolder = freshFolder();
    QByteArray audioBytes;
    MP3Tags::Document doc;

    explicit Fixture(const QByteArray& tagBytes, const QByteArray& trailer = {}, const QByteArray& audioPart = audio()) {
        audioBytes = audioPart;
        path = writeFile(tagBytes + audioPart + trailer);
        doc = MP3Tags::read(path).value();
    }

    std::expected<MP3Tags::Saved, TagEditFailure> save(const TrackTagValues& values,
                                                       const std::optional<QByteArray>& cover = std::nullopt,
                                                       bool replaceCover = false) {
        return MP3Tags::save(doc, values, cover, replaceCover, path, trackID, dataFolder);
    }

    // The saved file: re-read, with the audio exactly as it was and nothing left beside it.
    MP3Tags::Document reread() const {
        const MP3Tags::Document now = MP3Tags::read(path).value();
        const QByteArray bytes = contents(path);
        EXPECT_EQ(bytes.mid(now.audioOffset), audioBytes) << "audio bytes changed";
        EXPECT_EQ(bytes.mid(now.audioOffset - 1024, 1024), QByteArray(1024, '\0')) << "padding";
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
        return now;
    }

    QStringList backups() const {
        return QDir(dataFolder + u"/TagBackups/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_qs).entryList(QDir::Files);
    }
};

TEST(TagWriter, UnchangedSaveKeepsFramesAndTurnsId3v1IntoFrames) {
    const QByteArray frames = frame("TIT2", utf16Text(u"Titel"_qs), 3) + frame("PRIV", QByteArray("x\0y", 3), 3, 0x40)
        + frame("COMM", comment("eng", "desc", "kept"), 3);
    Fixture f(tag(3, frames, 300), id3v1("v1 title", "v1 artist", "", "", "", 0, 255));
    const QList<MP3Tags::Frame> before = f.doc.frames;
    const auto saved = f.save(f.doc.values);
    ASSERT_TRUE(saved.has_value()) << saved.error().message.toStdString();
    const auto now = f.reread();
    EXPECT_EQ(now.frames, before);  // includes the TPE1 that came from ID3v1, now a real frame
    EXPECT_EQ(idsOf(now.frames), (QStringList{u"TIT2"_qs, u"PRIV"_qs, u"COMM"_qs, u"TPE1"_qs}));
    EXPECT_EQ(saved->values.artist, u"v1 artist");
    qint64 framesSize = 0;
    for (const auto& frame : before)
        framesSize += 10 + frame.payload.size();
    EXPECT_EQ(now.audioOffset, 10 + framesSize + 1024);
}

TEST(TagWriter, FileWithoutTagGetsVersion3WithUtf16) {
    Fixture f({});
    auto v = f.doc.values;
    v.title = u"Neu"_qs;
    ASSERT_TRUE(f.save(v).has_value());
    const QByteArray bytes = contents(f.path);
    EXPECT_EQ(bytes.left(4), QByteArray("ID3\3"));
    const auto now = f.reread();
    ASSERT_EQ(now.frames.size(), 1);
    EXPECT_EQ(now.frames[0].payload, QByteArray("\1\xFF\xFEN\0e\0u\0", 9));
}

TEST(TagWriter, EditedFieldsMoveToTheEndOthersStay) {
    const QByteArray frames = frame("TIT2", utf8Text(u"Alt"_qs), 4) + frame("TALB", utf8Text(u"Album"_qs), 4)
        + frame("TIT2", utf8Text(u"Zweit"_qs), 4) + frame("TYER", utf8Text(u"1990"_qs), 4)
        + frame("TDRC", utf8Text(u"2001"_qs), 4) + frame("TPE1", utf8Text(u"Artist"_qs), 4);
    Fixture f(tag(4, frames, 20));
    auto v = f.doc.values;
    v.title = u"Neu \u00e9"_qs;
    v.album.clear();
    v.year = u"2026-03-14"_qs;
    ASSERT_TRUE(f.save(v).has_value());
    const auto now = f.reread();
    EXPECT_EQ(idsOf(now.frames), (QStringList{u"TYER"_qs, u"TPE1"_qs, u"TIT2"_qs, u"TDRC"_qs}));
    EXPECT_EQ(now.frames[2].payload, QByteArray("\3Neu \xC3\xA9"));
    EXPECT_EQ(now.frames[0].payload, f.doc.frames[3].payload);  // the version-3 year frame is not touched
    EXPECT_EQ(now.values, v);
}

TEST(TagWriter, Version3YearGoesToTYER) {
    Fixture f(tag(3, frame("TDRC", latin1Text("2001"), 3) + frame("TYER", latin1Text("1990"), 3)));
    auto v = f.doc.values;
    v.title = u"T"_qs;
    v.year = u"1991"_qs;
    ASSERT_TRUE(f.save(v).has_value());
    EXPECT_EQ(idsOf(f.reread().frames), (QStringList{u"TDRC"_qs, u"TIT2"_qs, u"TYER"_qs}));
}

TEST(TagWriter, CommentReplacesOnlyPlainComments) {
    const QByteArray frames = frame("COMM", comment("deu", "", "alt"), 3) + frame("COMM", comment("eng", "desc", "kept"), 3)
        + frame("COMM", comment("fra", "", "vieux"), 3) + frame("TIT2", latin1Text("T"), 3);
    Fixture f(tag(3, frames));
    auto v = f.doc.values;
    v.comment = u"Neu"_qs;
    ASSERT_TRUE(f.save(v).has_value());
    const auto now = f.reread();
    EXPECT_EQ(idsOf(now.frames), (QStringList{u"COMM"_qs, u"TIT2"_qs, u"COMM"_qs}));
    EXPECT_EQ(now.frames[0].payload, f.doc.frames[1].payload);
    EXPECT_EQ(now.frames[2].payload, QByteArray("\1eng\xFF\xFE\0\0\xFF\xFEN\0e\0u\0", 16));
    EXPECT_EQ(now.values.comment, u"Neu");
}

TEST(TagWriter, CoverReplacement) {
    const QByteArray frames = frame("TIT2", latin1Text("T"), 3) + frame("APIC", picture(3, "old front"), 3)
        + frame("APIC", picture(4, "back"), 3);
    {
        Fixture f(tag(3, frames));
        const auto saved = f.save(f.doc.values, QByteArray("jpegbytes"), true);
        ASSERT_TRUE(saved.has_value());
        const auto now = f.reread();
        EXPECT_EQ(idsOf(now.frames), (QStringList{u"TIT2"_qs, u"APIC"_qs}));
        EXPECT_EQ(now.frames[1].payload, QByteArray("\0image/jpeg\0\3\0jpegbytes", 23));
        ASSERT_TRUE(saved->coverURL.has_value());
        EXPECT_EQ(contents(*saved->coverURL), QByteArray("jpegbytes"));
        EXPECT_TRUE(QFileInfo(*saved->coverURL).fileName().startsWith(u"tags-"));
    }
    {
        Fixture f(tag(3, frames));
        const auto saved = f.save(f.doc.values, std::nullopt, true);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(idsOf(f.reread().frames), QStringList{u"TIT2"_qs});
        EXPECT_FALSE(saved->coverURL.has_value());
    }
    {
        Fixture f(tag(3, frames));
        const auto saved = f.save(f.doc.values, QByteArray("ignored"), false);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(f.reread().frames, f.doc.frames);
        EXPECT_EQ(contents(*saved->coverURL), QByteArray("old front"));
    }
}

TEST(TagWriter, FailureAfterTheBackupRemovesThisSavesCopies) {
    Fixture f(tag(3, frame("TIT2", latin1Text("T"), 3) + frame("APIC", picture(3, "front"), 3)));
    const QByteArray before = contents(f.path);
    // A file where the cover folder should be: the cover copy cannot be made.
    QFile blocker(f.dataFolder + u"/Cover"_qs);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto v = f.doc.values;
    v.title = u"Neu"_qs;
    ASSERT_FALSE(f.save(v).has_value());
    EXPECT_EQ(contents(f.path), before);
    EXPECT_TRUE(f.backups().isEmpty());
    EXPECT_TRUE(QDir(f.dataFolder + u"/TagBackups/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_qs).exists());
    EXPECT_EQ(QDir(QFileInfo(f.path).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(TagWriter, BuildTagSizeLimit) {
    MP3Tags::Document doc;
    doc.frames = {MP3Tags::Frame{u"PRIV"_qs, QByteArray(2, '\0'), QByteArray(33553408 - 10, 'p')}};
    const auto fits = MP3Tags::buildTag(doc, doc.values, std::nullopt, false);
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->size(), 10 + 33554432);
    doc.frames[0].payload.append('p');
    const auto tooBig = MP3Tags::buildTag(doc, doc.values, std::nullopt, false);
    ASSERT_FALSE(tooBig.has_value());
    EXPECT_EQ(tooBig.error().message, QStringLiteral("Tags und Cover sind zusammen zu groß."));
}

TEST(TagWriter, SizesAreWrittenAsTheVersionWants) {
    EXPECT_EQ(MP3Tags::encodeSize(256, true), QByteArray("\0\0\2\0", 4));
    EXPECT_EQ(MP3Tags::encodeSize(256, false), QByteArray("\0\0\1\0", 4));
    EXPECT_EQ(MP3Tags::encodeSize(33554432, true), QByteArray("\x10\0\0\0", 4));
}

TEST(TagWriter, BpmCommaBecomesPoint) {
    Fixture f(tag(4, frame("TIT2", utf8Text(u"T"_qs), 4)));
    auto v = f.doc.values;
    v.bpm = u"128,5"_qs;
    const auto saved = f.save(v);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->values.bpm, u"128.5");
    EXPECT_EQ(f.reread().values.bpm, u"128.5");
}

TEST(TagWriter, TwoSavesLeaveTwoBackupsAndTheOldDocumentIsRefused) {
    Fixture f(tag(3, frame("TIT2", latin1Text("Eins"), 3)));
    const QByteArray original = contents(f.path);
    auto v = f.doc.values;
    v.title = u"Zwei"_qs;
    const auto first = f.save(v);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(contents(first->backup), original);
    EXPECT_TRUE(QFileInfo(first->backup).fileName().endsWith(u"-track.mp3"));

    const auto stale = f.save(v);
    ASSERT_FALSE(stale.has_value());
    EXPECT_EQ(stale.error().message,
              QStringLiteral("Die Datei wurde seit dem Öffnen verändert. Bitte den Editor neu öffnen."));

    f.doc = MP3Tags::read(f.path).value();
    v.title = u"Drei"_qs;
    ASSERT_TRUE(f.save(v).has_value());
    EXPECT_EQ(f.backups().size(), 2);
    EXPECT_EQ(f.reread().values.title, u"Drei");
}

TEST(TagWriter, PermissionsAreKept) {
    Fixture f(tag(3, frame("TIT2", latin1Text("T"), 3)));
    namespace fs = std::filesystem;
    const fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(f.path.toStdString(), perms);
    f.doc = MP3Tags::read(f.path).value();
    auto v = f.doc.values;
    v.artist = u"A"_qs;
    ASSERT_TRUE(f.save(v).has_value());
    EXPECT_EQ(fs::status(f.path.toStdString()).permissions(), perms);
}

TEST(TagWriter, SmallFileWithoutTagsIsCopiedWhole) {
    Fixture f({}, {}, QByteArray(100, 'a'));
    auto v = f.doc.values;
    v.title = u"T"_qs;
    ASSERT_TRUE(f.save(v).has_value());
    f.reread();
}

TEST(TagWriter, EveryId3v1BlockAtTheEndGoes) {
    // Some taggers append a block without removing the old one; only the last one counts.
    Fixture f(tag(3, frame("TIT2", latin1Text("T"), 3)),
              id3v1("stale", "stale artist", "stale album", "1999", "stale", 1, 3) +
                  id3v1("", "artist", "", "", "", 0, 255));
    auto v = f.doc.values;
    EXPECT_EQ(v.album, QString());
    v.title = u"Neu"_qs;
    const auto saved = f.save(v);
    ASSERT_TRUE(saved.has_value()) << saved.error().message.toStdString();
    EXPECT_EQ(f.reread().values, v);
}

TEST(TagWriter, Refusals) {
    const QByteArray titled = tag(3, frame("TIT2", latin1Text("T"), 3));
    const auto withTitle = [](const char* title) { return values({{&TrackTagValues::title, QString::fromUtf8(title)}}); };
    struct Case {
        const char* name;
        std::function<void(Fixture&)> prepare;
        TrackTagValues values;
        QString message;
    };
    const Case cases[] = {
        {"invalid values", [](Fixture&) {}, values({{&TrackTagValues::title, u"T"_qs}, {&TrackTagValues::bpm, u"0"_qs}}),
         QStringLiteral("BPM muss zwischen 1 und 999 liegen.")},
        {"file changed", [](Fixture& f) {
             QFile file(f.path);
             file.open(QIODevice::Append);
             file.write("x");
         },
         withTitle("Neu"), QStringLiteral("Die Datei wurde seit dem Öffnen verändert. Bitte den Editor neu öffnen.")},
        {"value that cannot survive the read-back", [](Fixture&) {},
         values({{&TrackTagValues::title, u"Neu"_qs + QChar(0)}}),
         QStringLiteral("Die gespeicherten Tags konnten nicht vollständig bestätigt werden.")},
        {"symbolic link",
         [](Fixture& f) {
             const QString link = QFileInfo(f.path).dir().filePath(u"link.mp3"_qs);
             QFile::link(f.path, link);
             f.path = link;
         },
         withTitle("Neu"), QStringLiteral("Bitte eine reguläre MP3-Datei bearbeiten, keinen Dateiverweis.")},
        {"no audio after the tag",
         [&](Fixture& f) {
             f.path = writeFile(titled);
             f.doc = MP3Tags::read(f.path).value();
         },
         withTitle("Neu"), QStringLiteral("Die Datei enthält keine Audiodaten.")},
    };
    for (const Case& c : cases) {
        Fixture f(titled);
        c.prepare(f);
        const QString folder = QFileInfo(f.path).path();
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        const QByteArray before = contents(f.path);
        const auto saved = f.save(c.values);
        ASSERT_FALSE(saved.has_value()) << c.name;
        EXPECT_EQ(saved.error().message, c.message) << c.name;
        EXPECT_EQ(contents(f.path), before) << c.name;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), filesBefore) << c.name;
        EXPECT_TRUE(f.backups().isEmpty()) << c.name;
    }
}

}  // namespace
}  // namespace marovelle
