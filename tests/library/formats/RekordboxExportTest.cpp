#include <gtest/gtest.h>

#include "library/formats/RekordboxExport.h"

using namespace marovelle;
using ExportNode = RekordboxLibrary::ExportNode;

namespace {

Job finished(const QString& title, const QString& path) {
    Job j;
    j.title = title;
    j.state = Job::State::done;
    j.outputPath = path;
    return j;
}

TrackTagValues genre(const QString& text) {
    TrackTagValues tags;
    tags.genre = text;
    return tags;
}

PlaylistFolder folder(const QString& name, std::optional<QUuid> parent) {
    return {QUuid::createUuid(), name, parent, Date()};
}

UserPlaylist playlist(const QString& name, std::vector<QUuid> ids, std::optional<QUuid> folderID = std::nullopt) {
    UserPlaylist p = UserPlaylist::make(name, std::move(ids));
    p.folderID = folderID;
    return p;
}

}  // namespace

TEST(RekordboxExport, Camelot) {
    const std::pair<qint64, const char*> cases[] = {{0, "8B"}, {7, "9B"}, {9, "11B"}, {21, "8A"}, {12, "5A"}, {23, "10A"}};
    for (const auto& [key, text] : cases)
        EXPECT_EQ(RekordboxExport::camelot(key), QString::fromLatin1(text)) << key;
    EXPECT_FALSE(RekordboxExport::camelot(24));
    EXPECT_FALSE(RekordboxExport::camelot(-1));
}

TEST(RekordboxExport, TracksAreTheFinishedOnesWithAFile) {
    Job a = finished(QStringLiteral("A"), QStringLiteral("/m/a.mp3"));
    a.tags = genre(QString());
    a.importedTags = genre(QStringLiteral("House"));  // edited tags win, even empty
    a.artist = QStringLiteral("Artist");
    a.analysis = AudioAnalysis();
    a.analysis->key = 24;
    a.analysis->bpm = 125;
    Job b = finished(QStringLiteral("B"), QStringLiteral("/m/b.wav"));
    b.importedTags = genre(QStringLiteral("  Techno \n"));
    b.channel = QStringLiteral("Channel");
    b.analysis = AudioAnalysis();
    b.analysis->key = 21;
    Job queued = finished(QStringLiteral("Q"), QStringLiteral("/m/q.mp3"));
    queued.state = Job::State::queued;
    Job noFile = finished(QStringLiteral("N"), QString());
    noFile.outputPath.reset();

    DJMemory memory;
    memory.cuePoint = 1;
    RekordboxExport::Source source;
    source.jobs = {queued, a, noFile, b};
    source.preparation = [&](const QUuid& id) { return id == b.id ? std::optional(memory) : std::nullopt; };
    source.timeShift = [](const QString& path) { return path.endsWith(QLatin1String(".mp3")) ? 0.5 : 0.0; };
    const auto tracks = RekordboxExport::tracks(source);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].title, QStringLiteral("A"));
    EXPECT_EQ(tracks[0].artist, QString());  // edited tags without artist
    EXPECT_EQ(tracks[0].genre, QString());
    EXPECT_EQ(tracks[0].key, std::nullopt);
    EXPECT_EQ(tracks[0].bpm, 125);
    EXPECT_EQ(tracks[0].timeShift, 0.5);
    EXPECT_EQ(tracks[1].artist, QStringLiteral("Channel"));
    EXPECT_EQ(tracks[1].genre, QStringLiteral("Techno"));
    EXPECT_EQ(tracks[1].key, QStringLiteral("8A"));
    EXPECT_EQ(tracks[1].memory, memory);
    EXPECT_EQ(tracks[1].timeShift, 0);

    const auto index = RekordboxExport::indexMap(source.jobs);
    EXPECT_EQ(index.value(a.id), 0);
    EXPECT_EQ(index.value(b.id), 1);
    EXPECT_FALSE(index.contains(queued.id));
}

TEST(RekordboxExport, NodesFollowTheFolderTree) {
    const Job a = finished(QStringLiteral("A"), QStringLiteral("/m/a.wav"));
    const Job b = finished(QStringLiteral("B"), QStringLiteral("/m/b.wav"));
    Job queued = finished(QStringLiteral("Q"), QStringLiteral("/m/q.wav"));
    queued.state = Job::State::queued;
    const PlaylistFolder top = folder(QStringLiteral("Top"), std::nullopt);
    const PlaylistFolder inner = folder(QStringLiteral("Inner"), top.id);
    const PlaylistFolder orphan = folder(QStringLiteral("Orphan"), QUuid::createUuid());
    const SmartPlaylist smart{QUuid::createUuid(), QStringLiteral("Smart"), QString(), {}, {}, Date()};
    const SmartPlaylist emptySmart{QUuid::createUuid(), QStringLiteral("None"), QString(), {}, {}, Date()};

    RekordboxExport::Source source;
    source.jobs = {a, queued, b};
    source.folders = {top, orphan, inner};
    source.playlists = {playlist(QStringLiteral("Twice"), {b.id, a.id, a.id, queued.id, QUuid::createUuid()}),
                        playlist(QStringLiteral("Empty"), {}, inner.id),
                        playlist(QStringLiteral("Lost"), {a.id}, orphan.id)};
    source.smartPlaylists = {smart, emptySmart};
    source.smartMembers = [&](const SmartPlaylist& p) {
        return p.id == smart.id ? std::vector<Job>{queued, b} : std::vector<Job>{};
    };
    const std::vector<ExportNode> expected{
        ExportNode::makeFolder(QStringLiteral("Top"),
                               {ExportNode::makeFolder(QStringLiteral("Inner"),
                                                       {ExportNode::makePlaylist(QStringLiteral("Empty"), {})})}),
        ExportNode::makePlaylist(QStringLiteral("Twice"), {1, 0, 0}),
        ExportNode::makeFolder(QStringLiteral("Smart Playlists"),
                               {ExportNode::makePlaylist(QStringLiteral("Smart"), {1}),
                                ExportNode::makePlaylist(QStringLiteral("None"), {})}),
    };
    EXPECT_EQ(RekordboxExport::nodes(source, RekordboxExport::indexMap(source.jobs)), expected);

    source.smartPlaylists.clear();
    const QString text = QString::fromUtf8(RekordboxExport::document(source, QStringLiteral("2.30.0")));
    EXPECT_TRUE(text.contains(QStringLiteral("<COLLECTION Entries=\"2\">")));
    EXPECT_FALSE(text.contains(QStringLiteral("Smart Playlists")));
    EXPECT_TRUE(text.contains(QStringLiteral("<NODE Type=\"0\" Name=\"ROOT\" Count=\"2\">")));
}
