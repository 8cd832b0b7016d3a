#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "library/maintenance/LibraryRelink.h"

namespace marovelle {
namespace {

// A real folder tree in a fresh temporary folder.
class RelinkTree : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root() const { return QDir::cleanPath(dir.path()); }
    QString file(const QString& relative) {
        const QString path = QDir(root()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }
    static RelinkTrack missing(const QString& path, const QString& title = QStringLiteral("Title")) {
        Job j = Job::make(path, title);
        j.state = Job::State::done;
        j.outputPath = path;
        j.fileMissing = true;
        return RelinkTrack::fromJob(j);
    }
};

TEST(RelinkKeysTest, NameKeysSurviveNumbersCaseAccentsAndPunctuation) {
    const std::vector<std::tuple<const char*, bool, const char*>> cases{
        {"03 - Blue Hour.mp3", true, "bluehour"}, {"Café Nacht", false, "cafenacht"},
        {"7 Tage", false, "tage"},                {"01 Intro", false, "intro"},
        {"1999", false, "1999"},                  {"12_Track", false, "12track"},
        {"ＡＢＣ", false, "abc"},                   {"", false, ""},
    };
    for (const auto& [text, drop, key] : cases)
        EXPECT_EQ(LibraryRelink::nameKey(QString::fromUtf8(text), drop), QString::fromUtf8(key)) << text;
    EXPECT_EQ(LibraryRelink::fileNameKey(QStringLiteral("/a/TRACK.MP3")), QStringLiteral("track.mp3"));

    Job sun = Job::make(QStringLiteral("/x/Sun.mp3"), QStringLiteral("Sun"));
    EXPECT_TRUE(RelinkTrack::fromJob(sun).stems.isEmpty());
    Job sunny = Job::make(QStringLiteral("/x/a.mp3"), QStringLiteral("Sunny"));
    EXPECT_TRUE(RelinkTrack::fromJob(sunny).stems.contains(QStringLiteral("sunny")));
}

TEST(RelinkKeysTest, TrailingMatchAndRewrite) {
    auto parts = [](const char* p) { return LibraryRelink::components(QString::fromLatin1(p)); };
    EXPECT_EQ(LibraryRelink::trailingMatch(parts("/a/House/x.mp3"), parts("/b/house/X.MP3")), 2);
    EXPECT_EQ(LibraryRelink::trailingMatch(parts("/x.mp3"), parts("/x.mp3")), 1);  // never the root
    const RelinkPlan::Move move{QStringLiteral("/Users/me/Music"), QStringLiteral("/Volumes/Stick"), 2};
    EXPECT_EQ(move.rewrite(QStringLiteral("/Users/me/Music/Edits/c.mp3")), QStringLiteral("/Volumes/Stick/Edits/c.mp3"));
    EXPECT_FALSE(move.rewrite(QStringLiteral("/Users/me/Music")));
    EXPECT_FALSE(move.rewrite(QStringLiteral("/Users/you/Music/c.mp3")));
}

TEST(RelinkKeysTest, MoveNeedsAStrictMajorityOfTwoOrMore) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    const auto move = LibraryRelink::detectMove({
        {a, "/Users/me/Music/DJ/House/a.mp3", "/Volumes/Stick/DJ/House/a.mp3"},
        {b, "/Users/me/Music/DJ/Techno/b.mp3", "/Volumes/Stick/DJ/Techno/b.mp3"},
    });
    ASSERT_TRUE(move);
    EXPECT_EQ(*move, (RelinkPlan::Move{"/Users/me/Music", "/Volumes/Stick", 2}));
    EXPECT_FALSE(LibraryRelink::detectMove({{a, "/old/a.mp3", "/new/a.mp3"}}));
    EXPECT_FALSE(LibraryRelink::detectMove({{a, "/o1/x/a.mp3", "/n1/x/a.mp3"}, {b, "/o2/y/b.mp3", "/n2/y/b.mp3"}}));
    EXPECT_TRUE(LibraryRelink::detectMove(
        {{a, "/o/x/a.mp3", "/n/x/a.mp3"}, {b, "/o/y/b.mp3", "/n/y/b.mp3"}, {c, "/p/z/c.mp3", "/q/z/c.mp3"}}));
    // Two copies each in two other folders: the smaller keys win the tie.
    const auto tie = LibraryRelink::detectMove({{a, "/o/a.mp3", "/n2/a.mp3"},
                                                {a, "/o/a.mp3", "/n1/a.mp3"},
                                                {b, "/o/b.mp3", "/n2/b.mp3"},
                                                {b, "/o/b.mp3", "/n1/b.mp3"}});
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->to, QStringLiteral("/n1"));
}

TEST_F(RelinkTree, ScanSkipsHiddenFilesAndPackagesAndReportsEvery500) {
    file(QStringLiteral("Music/a.mp3"));
    file(QStringLiteral("Music/B.M4B"));
    file(QStringLiteral("Music/notes.txt"));
    file(QStringLiteral("Music/.hidden.mp3"));
    file(QStringLiteral(".secret/c.mp3"));
    file(QStringLiteral("Tool.app/Contents/d.mp3"));
    for (int i = 0; i < 1100; ++i)
        file(QStringLiteral("Bulk/%1.txt").arg(i));
    std::vector<int> reports;
    LibraryRelink::StopFlag stop;
    const auto found = LibraryRelink::scan(root(), LibraryRelink::scanLimit, stop, [&](int n) { reports.push_back(n); });
    QStringList names;
    for (const auto& c : found)
        names.append(c.name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.mp3", "b.m4b"}));
    // 1100 + 3 files + 3 folders visited: at 500, 1000 and at the end.
    EXPECT_EQ(reports.size(), 3u);

    stop.stop();
    EXPECT_LE(LibraryRelink::scan(root(), LibraryRelink::scanLimit, stop, {}).size(), 2u);
    LibraryRelink::StopFlag go;
    EXPECT_EQ(LibraryRelink::scan(root(), 1, go, {}).size(), 1u);
    EXPECT_TRUE(LibraryRelink::scan(root() + QStringLiteral("/nowhere"), 10, go, {}).empty());
}

TEST_F(RelinkTree, DraftRanksMovedFolderSameNameAndSimilarName) {
    const QString oldRoot = root() + QStringLiteral("/old");
    file(QStringLiteral("new/House/a.mp3"));
    file(QStringLiteral("new/Techno/b.mp3"));
    file(QStringLiteral("elsewhere/a.mp3"));
    file(QStringLiteral("elsewhere/07 - Deep Water.flac"));
    const QString used = file(QStringLiteral("elsewhere/used.mp3"));

    std::vector<RelinkTrack> tracks{missing(oldRoot + QStringLiteral("/House/a.mp3")),
                                    missing(oldRoot + QStringLiteral("/Techno/b.mp3")),
                                    missing(oldRoot + QStringLiteral("/x/water.mp3"), QStringLiteral("Deep Water")),
                                    missing(oldRoot + QStringLiteral("/y/used.mp3"), QStringLiteral("Zz"))};
    LibraryRelink::StopFlag stop;
    const auto candidates = LibraryRelink::scan(root() + QStringLiteral("/new"), 100, stop, {});
    auto all = candidates;
    const auto other = LibraryRelink::scan(root() + QStringLiteral("/elsewhere"), 100, stop, {});
    all.insert(all.end(), other.begin(), other.end());
    const RelinkDraft draft = LibraryRelink::draft(tracks, all, {LibraryRelink::pathKey(used)});

    ASSERT_TRUE(draft.move);
    EXPECT_EQ(draft.move->from, oldRoot);
    EXPECT_EQ(draft.scanned, 5);
    const auto& a = draft.items[0];
    ASSERT_EQ(a.tiers.size(), 2u);
    EXPECT_EQ(a.tiers[0].reason, RelinkPlan::Reason::movedFolder);
    EXPECT_EQ(a.tiers[1].reason, RelinkPlan::Reason::sameName);
    EXPECT_EQ(a.tiers[1].paths, std::vector<QString>{root() + QStringLiteral("/elsewhere/a.mp3")});  // not twice
    ASSERT_EQ(draft.items[2].tiers.size(), 1u);
    EXPECT_EQ(draft.items[2].tiers[0].reason, RelinkPlan::Reason::similarName);
    EXPECT_TRUE(draft.items[3].tiers.empty());
    EXPECT_TRUE(draft.items[3].blocked);
    EXPECT_EQ(draft.pathsToCheck().size(), 3u);
}

}  // namespace
}  // namespace marovelle
