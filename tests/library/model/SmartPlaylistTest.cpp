#include <gtest/gtest.h>

#include "library/model/Coding.h"
#include "library/model/SmartPlaylist.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

const QUuid idA = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000A"));
const QUuid idB = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000B"));

SmartPlaylist smart(const QUuid& id, const QString& query, std::optional<QString> sort = {}, std::optional<bool> asc = {}) {
    return {.id = id, .name = QStringLiteral("n"), .query = query, .sort = sort, .ascending = asc, .created = Date(0)};
}

TEST(SmartPlaylistTest, ReadingIsForgivingExceptForIdAndQuery) {
    const auto blank = decode<SmartPlaylist>(
        test::json(R"({"id":"00000000-0000-0000-0000-00000000000A","name":" \n ","query":"  bpm:120-128 \n genre:house ",
                       "sort":7,"ascending":"yes","created":"x"})"));
    ASSERT_TRUE(blank.has_value());
    EXPECT_EQ(blank->name, QStringLiteral("bpm:120-128 genre:house"));
    EXPECT_EQ(blank->sort, std::nullopt);
    EXPECT_EQ(blank->ascending, std::nullopt);
    EXPECT_GT(blank->created, Date(0));

    const auto named = decode<SmartPlaylist>(test::json(R"({"id":"00000000-0000-0000-0000-00000000000A","name":" Warm ","query":""})"));
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->name, QStringLiteral("Warm"));

    EXPECT_FALSE(decode<SmartPlaylist>(test::json(R"({"id":"00000000-0000-0000-0000-00000000000A","name":"n"})")).has_value());
    EXPECT_FALSE(decode<SmartPlaylist>(test::json(R"({"id":"x","query":"q"})")).has_value());
    EXPECT_FALSE(decode<SmartPlaylist>(test::json(R"({"id":"00000000-0000-0000-0000-00000000000A","query":5})")).has_value());
}

TEST(SmartPlaylistTest, DefaultNames) {
    EXPECT_EQ(SmartPlaylist::defaultName(QStringLiteral(" \t\n")), QStringLiteral("Neue Smart Playlist"));
    const QString forty(40, u'x');
    EXPECT_EQ(SmartPlaylist::defaultName(forty), forty);
    EXPECT_EQ(SmartPlaylist::defaultName(QString(60, u'y')), QString(39, u'y') + QChar(0x2026));
    // Counted in user-perceived characters: an accent written as a combining mark is part of its letter.
    QString accented;
    for (int i = 0; i < 40; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_EQ(SmartPlaylist::defaultName(accented), accented);
    EXPECT_EQ(SmartPlaylist::defaultName(accented + QStringLiteral("\u2003x")),
              accented.left(78) + QChar(0x2026));
}

TEST(SmartPlaylistTest, FirstIdWins) {
    const auto kept = SmartPlaylist::removingDuplicateIDs({smart(idA, "a"), smart(idB, "b"), smart(idA, "c")});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].query, QStringLiteral("b"));

    // Through the library document: a broken record is skipped, the rest stays.
    const auto list = decode<LenientList<SmartPlaylist>>(test::json(
        R"([{"id":"00000000-0000-0000-0000-00000000000A","query":"a"},{"name":"no id","query":"b"},
            {"id":"00000000-0000-0000-0000-00000000000B","query":"c"}])"));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->values.size(), 2u);
}

}  // namespace
}  // namespace marovelle
