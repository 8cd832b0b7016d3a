#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "library/playlists/PlaylistExporter.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

QString freshFolder(const char* name) {
    const QString path = QDir(test::tempRoot()).filePath(QStringLiteral("m3u8/") + QString::fromUtf8(name));
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

Job track(const QString& folder, const QString& title, std::optional<QString> artist, std::optional<double> duration,
          bool withFile = true) {
    Job j = Job::make(QDir(folder).filePath(title + QStringLiteral(".mp3")), title);
    j.state = Job::State::done;
    j.artist = artist;
    j.duration = duration;
    j.outputPath = j.url;
    if (withFile) {
        QFile f(j.url);
        f.open(QIODevice::WriteOnly);
        f.write("ID3");
    }
    return j;
}

QString read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

PlaylistExporter::Environment environment(std::optional<QString> file, std::optional<QString> folder) {
    PlaylistExporter::Environment env;
    env.chooseFile = [file](const QString&, const QString&, const QString&) { return file; };
    env.chooseFolder = [folder](const QString&, const QString&, const QString&) { return folder; };
    env.fileSafeName = [](const QString& name) { return QString(name).replace(u'/', u'_'); };
    return env;
}

TEST(PlaylistExporterTest, PlaylistText) {
    Job a;
    a.title = QStringLiteral("B");
    a.artist = QStringLiteral("A");
    a.duration = 241.6;
    a.outputPath = QStringLiteral("/m/a b.mp3");
    Job b;
    b.title = QStringLiteral("line\nbreak\r, comma");
    b.outputPath = QStringLiteral("/m/b.mp3");
    Job c;
    c.title = QString();
    c.artist = QStringLiteral("Solo");
    c.duration = -0.5;
    EXPECT_EQ(PlaylistExporter::m3u8Text(QStringLiteral("Set\n#EXTINF:1,x"), {a, b, c}),
              u"#EXTM3U\n#PLAYLIST:Set #EXTINF:1,x\n"
              u"#EXTINF:242,A - B\n/m/a b.mp3\n"
              u"#EXTINF:-1,line break , comma\n/m/b.mp3\n"
              u"#EXTINF:-1,Solo - \n\n");
    EXPECT_EQ(PlaylistExporter::seconds(185.5), 186);
    EXPECT_EQ(PlaylistExporter::seconds(185.4), 185);
    EXPECT_EQ(PlaylistExporter::m3u8Text(QStringLiteral("Leer"), {}), u"#EXTM3U\n#PLAYLIST:Leer\n");
}

TEST(PlaylistExporterTest, OnePlaylistKeepsTracksWithFiles) {
    const QString folder = freshFolder("one");
    const std::vector<Job> tracks{track(folder, QStringLiteral("1"), QStringLiteral("X"), 10),
                                  track(folder, QStringLiteral("2"), {}, 10, false),
                                  track(folder, QStringLiteral("3"), {}, {})};
    const QString target = QDir(folder).filePath(QStringLiteral("out.m3u8"));
    const auto result = PlaylistExporter::exportPlaylist(QStringLiteral("a/b"), tracks, folder, environment(target, {}));
    EXPECT_EQ(result, PlaylistExporter::Result::doneWith(target, 2));
    EXPECT_EQ(read(target), QStringLiteral("#EXTM3U\n#PLAYLIST:a/b\n#EXTINF:10,X - 1\n%1\n#EXTINF:-1,3\n%2\n")
                                .arg(*tracks[0].outputPath, *tracks[2].outputPath));

    EXPECT_EQ(PlaylistExporter::exportPlaylist(QStringLiteral("x"), tracks, folder, environment({}, {})).kind,
              PlaylistExporter::Result::cancelled);
    EXPECT_EQ(PlaylistExporter::exportPlaylist(QStringLiteral("x"), {tracks[1]}, folder, environment(target, {})),
              PlaylistExporter::Result::failedWith(QStringLiteral("Die Playlist enthält keine Dateien.")));
    const auto failed = PlaylistExporter::exportPlaylist(
        QStringLiteral("x"), tracks, folder, environment(QDir(folder).filePath(QStringLiteral("no/such/x.m3u8")), {}));
    EXPECT_EQ(failed.kind, PlaylistExporter::Result::failed);
    EXPECT_TRUE(failed.message.startsWith(u"Speichern fehlgeschlagen: ")) << failed.message.toStdString();
}

TEST(PlaylistExporterTest, SeveralPlaylistsGetFreeNames) {
    const QString folder = freshFolder("several");
    const QString out = QDir(folder).filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    QFile old(QDir(out).filePath(QStringLiteral("Warm up.m3u8")));
    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    const Job present = track(folder, QStringLiteral("t"), {}, 1);
    const Job absent = track(folder, QStringLiteral("u"), {}, 1, false);
    const auto result = PlaylistExporter::exportAll(
        {{QStringLiteral("Warm up"), {present}}, {QStringLiteral("Empty"), {absent}}, {QStringLiteral("Warm up"), {present}}},
        folder, environment({}, out));
    EXPECT_EQ(result, PlaylistExporter::Result::doneWith(out, 2));
    EXPECT_EQ(read(QDir(out).filePath(QStringLiteral("Warm up.m3u8"))), u"old");
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("Warm up 2.m3u8"))));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("Warm up 3.m3u8"))));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("Empty.m3u8"))));
    EXPECT_EQ(PlaylistExporter::exportAll({{QStringLiteral("E"), {absent}}}, folder, environment({}, out)).message,
              u"Die Playlists enthalten keine Dateien.");
}

}  // namespace
}  // namespace marovelle
