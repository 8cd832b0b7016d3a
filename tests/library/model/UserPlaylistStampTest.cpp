#include <gtest/gtest.h>

#include <functional>

#include "library/model/UserPlaylist.h"

namespace marovelle {
namespace {

const Date kNow(800000000);

UserPlaylist playlist(const char* name) {
    UserPlaylist p = UserPlaylist::make(QString::fromUtf8(name), {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()});
    p.created = Date(1000);
    p.modified = Date(2000);
    return p;
}

TEST(UserPlaylistStampTest, ContentChangesAreStampedOthersAreNot) {
    struct Case {
        const char* name;
        std::function<void(UserPlaylist&)> change;
        bool stamped;
    };
    const Case cases[] = {
        {"rename", [](UserPlaylist& p) { p.name = QStringLiteral("Neu"); }, true},
        {"add track", [](UserPlaylist& p) { p.trackIDs.push_back(QUuid::createUuid()); }, true},
        {"remove track", [](UserPlaylist& p) { p.trackIDs.pop_back(); }, true},
        {"reorder", [](UserPlaylist& p) { std::swap(p.trackIDs[0], p.trackIDs[1]); }, true},
        {"look", [](UserPlaylist& p) { p.design.emplace().palette = QStringLiteral("sunset"); }, true},
        {"reference tracks set", [](UserPlaylist& p) { p.referenceTracks = std::vector<SocialTrack>{}; }, true},
        {"folder", [](UserPlaylist& p) { p.folderID = QUuid::createUuid(); }, false},
        {"origin", [](UserPlaylist& p) { p.origin.emplace().username = QStringLiteral("mara"); }, false},
        {"created", [](UserPlaylist& p) { p.created = Date(1); }, false},
        {"nothing", [](UserPlaylist&) {}, false},
    };
    for (const Case& c : cases) {
        const std::vector<UserPlaylist> before{playlist("A"), playlist("B")};
        std::vector<UserPlaylist> after = before;
        c.change(after[0]);
        const auto result = UserPlaylist::stampModified(after, before, kNow);
        if (!c.stamped) {
            EXPECT_FALSE(result.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.name;
        ASSERT_EQ(result->size(), 2u);
        EXPECT_EQ((*result)[0].modified, kNow) << c.name;
        EXPECT_EQ((*result)[0].name, after[0].name);
        EXPECT_EQ((*result)[1], before[1]) << c.name;
    }
}

TEST(UserPlaylistStampTest, ReferenceTrackFieldsAreCompared) {
    SocialTrack t;
    t.bpm = 120;
    std::vector<UserPlaylist> before{playlist("A")};
    before[0].referenceTracks = std::vector<SocialTrack>{t};
    auto after = before;
    (*after[0].referenceTracks)[0].bpm = 121;
    EXPECT_TRUE(UserPlaylist::stampModified(after, before, kNow).has_value());
}

TEST(UserPlaylistStampTest, AChangeThatBringsItsOwnTimeKeepsIt) {
    const std::vector<UserPlaylist> before{playlist("A")};
    for (const std::optional<Date> own : {std::optional<Date>(Date(5)), std::optional<Date>()}) {
        auto after = before;
        after[0].name = QStringLiteral("Neu");
        after[0].modified = own;
        EXPECT_FALSE(UserPlaylist::stampModified(after, before, kNow).has_value());
    }
}

TEST(UserPlaylistStampTest, NoStampWithoutAnOldCounterpart) {
    const std::vector<UserPlaylist> before{playlist("A"), playlist("B")};
    // A new playlist, the first ever, and a removal.
    auto added = before;
    added.push_back(playlist("C"));
    EXPECT_FALSE(UserPlaylist::stampModified(added, before, kNow).has_value());
    EXPECT_FALSE(UserPlaylist::stampModified({playlist("C")}, {}, kNow).has_value());
    EXPECT_FALSE(UserPlaylist::stampModified({before[0]}, before, kNow).has_value());
    EXPECT_FALSE(UserPlaylist::stampModified({}, before, kNow).has_value());
}

TEST(UserPlaylistStampTest, OneStampForAllAndTheSecondPassFindsNothing) {
    const std::vector<UserPlaylist> before{playlist("A"), playlist("B"), playlist("C")};
    auto after = before;
    after[0].name = QStringLiteral("A2");
    after[2].trackIDs.clear();
    const auto stamped = UserPlaylist::stampModified(after, before, kNow);
    ASSERT_TRUE(stamped.has_value());
    EXPECT_EQ((*stamped)[0].modified, kNow);
    EXPECT_EQ((*stamped)[2].modified, kNow);
    EXPECT_EQ((*stamped)[1].modified, Date(2000));
    EXPECT_FALSE(UserPlaylist::stampModified(*stamped, after, Date(kNow.secondsSinceReferenceDate + 1)).has_value());
}

TEST(UserPlaylistStampTest, TheFirstOfDuplicateOldIdsCounts) {
    UserPlaylist first = playlist("A");
    UserPlaylist second = first;
    second.name = QStringLiteral("B");
    // Same as the first: nothing to stamp, though it differs from the second.
    EXPECT_FALSE(UserPlaylist::stampModified({first}, {first, second}, kNow).has_value());
    EXPECT_TRUE(UserPlaylist::stampModified({second}, {first, second}, kNow).has_value());
}

}  // namespace
}  // namespace marovelle
