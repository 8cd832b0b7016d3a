#include <gtest/gtest.h>

#include "library/model/Coding.h"
#include "library/model/PlaylistFolder.h"
#include "library/playlists/PlaylistTree.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

PlaylistFolder folder(const QString& name, std::optional<QUuid> parent = {}) {
    return {QUuid::createUuid(), name, parent, Date(0)};
}

// a > b > c > … as a chain of `n` folders
std::vector<PlaylistFolder> chain(int n) {
    std::vector<PlaylistFolder> folders;
    for (int i = 0; i < n; ++i)
        folders.push_back(folder(QString::number(i), i ? std::optional(folders.back().id) : std::nullopt));
    return folders;
}

TEST(PlaylistTreeTest, FolderRecordsReadForgivingly) {
    const Date before = Date::now();
    const auto f = decode<PlaylistFolder>(
        test::json(R"({"id":"00000000-0000-0000-0000-0000000000AB","name":"  \n","parentID":"x"})"));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->name, u"Ordner");
    EXPECT_FALSE(f->parentID);
    EXPECT_GE(f->created, before);
    EXPECT_EQ(decode<PlaylistFolder>(test::json(R"({"id":"00000000-0000-0000-0000-0000000000AB","name":" Sets "})"))->name,
              u"Sets");
    EXPECT_FALSE(decode<PlaylistFolder>(test::json(R"({"name":"Sets","created":1})")).has_value());
}

TEST(PlaylistTreeTest, RepairCutsCyclesSelfLinksAndMissingParents) {
    PlaylistFolder a = folder(QStringLiteral("A"));
    PlaylistFolder b = folder(QStringLiteral("B"), a.id);
    a.parentID = b.id;
    PlaylistFolder self = folder(QStringLiteral("S"));
    self.parentID = self.id;
    PlaylistFolder orphan = folder(QStringLiteral("O"), QUuid::createUuid());
    PlaylistFolder duplicate = b;
    duplicate.name = QStringLiteral("B again");
    UserPlaylist lost = UserPlaylist::make(QStringLiteral("P"), {});
    lost.folderID = QUuid::createUuid();
    UserPlaylist kept = UserPlaylist::make(QStringLiteral("Q"), {});
    kept.folderID = b.id;

    const auto [folders, playlists] = PlaylistTree::repairFolders({a, b, self, orphan, duplicate}, {lost, kept});
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_FALSE(folders[0].parentID);  // A's walk meets A again
    EXPECT_EQ(folders[1].parentID, a.id);  // B's walk ends at A, whose link is gone
    EXPECT_EQ(folders[1].name, u"B");
    EXPECT_FALSE(folders[2].parentID);
    EXPECT_FALSE(folders[3].parentID);
    EXPECT_FALSE(playlists[0].folderID);
    EXPECT_EQ(playlists[1].folderID, b.id);
}

TEST(PlaylistTreeTest, DeepChainsAreBoundedEverywhere) {
    const auto folders = chain(40);
    const auto entries = PlaylistTree{folders, {}}.entries();
    ASSERT_EQ(entries.size(), 32u);
    EXPECT_EQ(entries.front().depth, 0);
    EXPECT_EQ(entries.back().depth, 31);
    EXPECT_EQ(PlaylistTree::path(folders.back().id, folders).size(), 32u);

    const auto [repaired, _] = PlaylistTree::repairFolders(folders, {});
    EXPECT_TRUE(repaired[32].parentID);   // exactly 32 ancestors
    EXPECT_FALSE(repaired[33].parentID);  // a further parent after 32: detached
    EXPECT_EQ(repaired[34].parentID, repaired[33].id);
}

TEST(PlaylistTreeTest, PathsAndMoves) {
    const auto folders = chain(3);
    EXPECT_EQ(PlaylistTree::folderPath(folders[2].id, folders), u"0 / 1 / 2");
    EXPECT_EQ(PlaylistTree::folderPath(std::nullopt, folders), u"");
    EXPECT_TRUE(PlaylistTree::pathContains(folders[0].id, folders[2].id, folders));
    EXPECT_FALSE(PlaylistTree::pathContains(folders[2].id, folders[0].id, folders));

    EXPECT_FALSE(PlaylistTree::canMove(folders[0].id, folders[0].id, folders));
    EXPECT_FALSE(PlaylistTree::canMove(folders[0].id, folders[1].id, folders));
    EXPECT_FALSE(PlaylistTree::canMove(folders[0].id, folders[2].id, folders));
    EXPECT_FALSE(PlaylistTree::canMove(folders[0].id, QUuid::createUuid(), folders));
    EXPECT_FALSE(PlaylistTree::canMove(QUuid::createUuid(), std::nullopt, folders));
    EXPECT_TRUE(PlaylistTree::canMove(folders[2].id, std::nullopt, folders));
    EXPECT_TRUE(PlaylistTree::canMove(folders[2].id, folders[0].id, folders));
}

TEST(PlaylistTreeTest, FlatteningListsParentsBeforeChildrenInListOrder) {
    const PlaylistFolder x = folder(QStringLiteral("X"));
    const PlaylistFolder y = folder(QStringLiteral("Y"));
    const PlaylistFolder x1 = folder(QStringLiteral("X1"), x.id);
    const auto entries = PlaylistTree{{x1, y, x}, {}}.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (PlaylistTree::Entry{y, 0}));
    EXPECT_EQ(entries[1], (PlaylistTree::Entry{x, 0}));
    EXPECT_EQ(entries[2], (PlaylistTree::Entry{x1, 1}));
}

}  // namespace
}  // namespace marovelle
