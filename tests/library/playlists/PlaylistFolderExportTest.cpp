#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

#include "library/model/Coding.h"
#include "library/playlists/PlaylistFolderExport.h"
#include "platform/crypto/Sha256.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

namespace FE = PlaylistFolderExport;

class PlaylistFolderExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = QDir(test::tempRoot()).filePath(QStringLiteral("folder-export/") + QString::fromUtf8(info->name()));
        QDir(root).removeRecursively();
        sources = QDir(root).filePath(QStringLiteral("sources"));
        destination = QDir(root).filePath(QStringLiteral("stick"));
        QDir().mkpath(sources);
        QDir().mkpath(destination);
    }

    // A real 16-bit mono WAV file with a sine of `hz`.
    QString wav(const QString& name, int hz, int frames = 22050) {
        QByteArray pcm;
        QDataStream out(&pcm, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        for (int i = 0; i < frames; ++i)
            out << qint16(std::lround(12000 * std::sin(2 * M_PI * hz * i / 44100.0)));
        QByteArray file;
        QDataStream w(&file, QIODevice::WriteOnly);
        w.setByteOrder(QDataStream::LittleEndian);
        w.writeRawData("RIFF", 4);
        w << quint32(36 + pcm.size());
        w.writeRawData("WAVEfmt ", 8);
        w << quint32(16) << quint16(1) << quint16(1) << quint32(44100) << quint32(88200) << quint16(2) << quint16(16);
        w.writeRawData("data", 4);
        w << quint32(pcm.size());
        file.append(pcm);
        const QString path = QDir(sources).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        return path;
    }

    Job track(const QString& title, const QString& path, std::optional<QString> artist = {}) {
        Job j = Job::make(path, title);
        j.state = Job::State::done;
        j.outputPath = path;
        j.artist = artist;
        j.duration = 0.5;
        return j;
    }

    std::vector<FE::List> plan(const std::vector<FE::Input>& inputs, const FE::StemServices& stems = {}) {
        auto lists = FE::makePlan(inputs, stems);
        EXPECT_TRUE(lists.has_value());
        return lists ? *lists : std::vector<FE::List>{};
    }

    QStringList destinationEntries() const {
        return QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString root, sources, destination;
};

TEST_F(PlaylistFolderExportTest, ExportsARealPlaylistAndEveryCopyVerifies) {
    const QString first = wav(QStringLiteral("Intro: Mix.WAV"), 440);
    const QString third = wav(QStringLiteral("Outro.wav"), 660);
    const FE::Input input{QStringLiteral("Sommer/Set"),
                          {track(QStringLiteral("Intro\tTitle"), first, QStringLiteral("DJ A")),
                           track(QStringLiteral("Gone"), QDir(sources).filePath(QStringLiteral("gone.wav"))),
                           track(QStringLiteral("Outro\nTitle"), third)},
                          {QStringLiteral("Unknown – Somewhere")}};
    const auto lists = plan({input});
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].items.size(), 2u);
    EXPECT_EQ(lists[0].items[0].name, u"001 - Intro_ Mix.wav");
    EXPECT_EQ(lists[0].items[1].name, u"003 - Outro.wav");
    EXPECT_EQ(lists[0].missing, (std::vector<QString>{"Unknown – Somewhere", "Gone"}));

    std::vector<std::pair<int, int>> progress;
    const auto exported = FE::exportLists(lists, destination, false,
                                          [&](int done, int total, const QString&) { progress.emplace_back(done, total); });
    ASSERT_TRUE(exported.has_value()) << exported.error().description.toStdString();
    EXPECT_EQ(*exported, QDir(destination).filePath(QStringLiteral("Sommer_Set")));
    EXPECT_EQ(destinationEntries(), QStringList{QStringLiteral("Sommer_Set")});  // no hidden folder left
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {1, 2}, {2, 2}}));

    const QDir out(*exported);
    EXPECT_EQ(QString::fromUtf8(read(out.filePath(QStringLiteral("Playlist.m3u8")))),
              QStringLiteral("#EXTM3U\n#PLAYLIST:Sommer/Set\n"
                             "#EXTINF:1,DJ A - Intro Title\nMusic/001 - Intro_ Mix.wav\n"
                             "#EXTINF:1,Outro Title\nMusic/003 - Outro.wav\n"));

    const auto receipt = decodeDocument<FE::Receipt>(read(out.filePath(QStringLiteral("Export.json"))));
    ASSERT_TRUE(receipt.has_value());
    EXPECT_EQ(receipt->formatVersion, 1);
    ASSERT_EQ(receipt->playlists.size(), 1u);
    const FE::Receipt::Playlist& p = receipt->playlists[0];
    EXPECT_EQ(p.folder, u".");
    EXPECT_EQ(p.name, u"Sommer/Set");
    EXPECT_EQ(p.missing, lists[0].missing);
    ASSERT_EQ(p.tracks.size(), 2u);
    EXPECT_EQ(p.tracks[0].position, 1);
    EXPECT_EQ(p.tracks[0].artist, u"DJ A");
    EXPECT_EQ(p.tracks[1].position, 3);
    EXPECT_EQ(p.tracks[1].title, u"Outro\nTitle");  // unchanged in the receipt
    EXPECT_EQ(p.tracks[1].artist, u"");
    const std::vector<QString> originals{first, third};
    for (size_t i = 0; i < p.tracks.size(); ++i) {
        ASSERT_EQ(p.tracks[i].files.size(), 1u);
        const FE::Receipt::File& file = p.tracks[i].files[0];
        const QByteArray copy = read(out.filePath(file.path));
        EXPECT_EQ(copy, read(originals[i]));
        EXPECT_EQ(file.bytes, copy.size());
        EXPECT_EQ(file.sha256, Sha256::hex(*Sha256::hash(copy)));
    }
    // Keys sorted and one member per line.
    const QString text = QString::fromUtf8(read(out.filePath(QStringLiteral("Export.json"))));
    EXPECT_LT(text.indexOf(u"\"createdAt\""), text.indexOf(u"\"formatVersion\""));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\"createdAt\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\""))
                    .match(text)
                    .hasMatch());
}

TEST_F(PlaylistFolderExportTest, SeveralPlaylistsAndTakenNames) {
    const QString a = wav(QStringLiteral("a.wav"), 300);
    QDir(destination).mkdir(QStringLiteral("Marovelle Playlists"));
    QDir(destination).mkdir(QStringLiteral("Marovelle Playlists 2"));
    const auto lists = plan({{QStringLiteral("Set"), {track(QStringLiteral("A"), a)}, {}},
                             {QStringLiteral("Set"), {track(QStringLiteral("A"), a), track(QStringLiteral("A"), a)}, {}}});
    const auto exported = FE::exportLists(lists, destination, false, {});
    ASSERT_TRUE(exported.has_value()) << exported.error().description.toStdString();
    const QDir out(*exported);
    EXPECT_EQ(out.dirName(), u"Marovelle Playlists 3");
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("01 - Set/Music/001 - a.wav"))));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("02 - Set/Music/002 - a.wav"))));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("02 - Set/Playlist.m3u8"))));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("Export.json"))));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("01 - Set/Export.json"))));
}

TEST_F(PlaylistFolderExportTest, FailuresLeaveTheDestinationAsItWas) {
    const QString a = wav(QStringLiteral("a.wav"), 300, 600'000);
    const auto lists = plan({{QStringLiteral("Set"), {track(QStringLiteral("A"), a)}, {}}});
    const qint64 needed = FE::estimatedBytes(false, lists) + FE::freeSpaceMargin;

    FE::Options options;
    options.freeSpace = [&](const QString&) { return std::optional(needed - 1); };
    auto result = FE::exportLists(lists, destination, false, {}, options);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().description.startsWith(u"Auf dem Ziel ist nicht genug freier Speicher."));

    // Cancelled in the middle of the copy.
    int asked = 0;
    options.freeSpace = [&](const QString&) { return std::optional(needed); };
    options.cancelled = [&] { return ++asked > 4; };
    result = FE::exportLists(lists, destination, false, {}, options);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, FE::Error::cancelled);
    EXPECT_TRUE(destinationEntries().isEmpty());

    // Changed since planning.
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("more");
    f.close();
    result = FE::exportLists(lists, destination, false, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().description.startsWith(u"Eine Quelldatei wurde während des Exports verändert."));
    EXPECT_TRUE(destinationEntries().isEmpty());

    EXPECT_EQ(FE::exportLists({}, destination, false, {}).error().description, u"Die Playlists enthalten keine Dateien.");
    EXPECT_EQ(FE::exportLists(lists, a, false, {}).error().code, FE::Error::writeInvalidFileName);
}

TEST_F(PlaylistFolderExportTest, WhatCannotBeExportedIsMissing) {
    const QString good = wav(QStringLiteral("good.mp3"), 200);
    const QString empty = QDir(sources).filePath(QStringLiteral("empty.wav"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString link = QDir(sources).filePath(QStringLiteral("link.wav"));
    QFile::link(good, link);
    const QString odd = wav(QStringLiteral("odd.wma"), 200);
    Job queued = track(QStringLiteral("queued"), good);
    queued.state = Job::State::queued;
    const auto lists = plan({{QStringLiteral("L"),
                              {queued, track(QStringLiteral("relative"), QStringLiteral("good.mp3")),
                               track(QStringLiteral("odd"), odd), track(QStringLiteral("empty"), empty),
                               track(QStringLiteral("link"), link), track(QStringLiteral("ok"), good)},
                              {}}});
    EXPECT_EQ(lists[0].missing, (std::vector<QString>{"queued", "relative", "odd", "empty", "link"}));
    ASSERT_EQ(lists[0].items.size(), 1u);
    EXPECT_EQ(lists[0].items[0].position, 6);
}

TEST_F(PlaylistFolderExportTest, StemsFollowTheirCopy) {
    const QString a = wav(QStringLiteral("a.wav"), 300);
    FE::StemServices stems;
    stems.cachedSource = [](const QString&) { return std::optional(FE::StemSource{QStringLiteral("cache"), 10}); };
    stems.exportStems = [](const FE::StemSource&, const QString& folder,
                           const FE::Cancelled&) -> FE::Outcome<std::vector<FE::StemOutput>> {
        if (!QDir().mkdir(folder))
            return std::unexpected(FE::Error::fileError(QStringLiteral("mkdir")));
        std::vector<FE::StemOutput> outputs;
        for (const char* name : {"Vocals", "Drums", "Bass", "Music"}) {
            const QString path = QDir(folder).filePath(QString::fromUtf8(name) + QStringLiteral(".wav"));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(name);
            outputs.push_back({path, Sha256::hex(*Sha256::hash(name))});
        }
        return outputs;
    };
    const auto lists = plan({{QStringLiteral("S"), {track(QStringLiteral("A"), a)}, {}}}, stems);
    EXPECT_EQ(FE::stemItemCount(lists), 1);
    EXPECT_EQ(FE::estimatedBytes(true, lists), FE::estimatedBytes(false, lists) + 32 * 10 + 224);

    FE::Options options;
    options.stems = stems;
    const auto exported = FE::exportLists(lists, destination, true, {}, options);
    ASSERT_TRUE(exported.has_value()) << exported.error().description.toStdString();
    const auto receipt = decodeDocument<FE::Receipt>(read(QDir(*exported).filePath(QStringLiteral("Export.json"))));
    ASSERT_TRUE(receipt.has_value());
    const auto& files = receipt->playlists[0].tracks[0].files;
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[0].path, u"Music/001 - a.wav");
    EXPECT_EQ(files[1].path, u"Stems/001 - a/Vocals.wav");
    EXPECT_EQ(files[4].bytes, 5);

    // Without stems chosen, no "Stems" folder.
    QDir(*exported).removeRecursively();
    const auto plain = FE::exportLists(lists, destination, false, {}, options);
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(QFileInfo::exists(QDir(*plain).filePath(QStringLiteral("Stems"))));
}

TEST(PlaylistFolderExportNames, SafeNames) {
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("a/b:c?d"), QStringLiteral("a_b_c_d")},
        {QStringLiteral("con"), QStringLiteral("_con")},
        {QStringLiteral("Com1.txt"), QStringLiteral("_Com1.txt")},
        {QStringLiteral("COM10"), QStringLiteral("COM10")},
        {QStringLiteral(" . . "), QStringLiteral("Playlist")},
        {QStringLiteral("U\u0308ber"), QStringLiteral("\u00DCber")},
        {QStringLiteral(" .Set. "), QStringLiteral("Set")},
        {QString(100, QChar(0x00E4)), QString(40, QChar(0x00E4))},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FE::safeFileName(in), out) << in.toStdString();
    EXPECT_EQ(FE::lineText(QStringLiteral("a\tb\u200Bc")), u"a b c");
}

}  // namespace
}  // namespace marovelle
