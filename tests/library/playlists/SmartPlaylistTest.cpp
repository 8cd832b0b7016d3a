#include <gtest/gtest.h>

#include "library/model/Coding.h"
#include "library/model/LibrarySnapshot.h"
#include "library/playlists/SmartPlaylist.h"
#include "library/playlists/SmartPlaylistIndex.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

const QUuid idA = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000A"));
const QUuid idB = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000B"));

Job finished(const QString& title, int rating = 0) {
    Job j;
    j.title = title;
    if (rating > 0)
        j.rating = rating;
    j.outputPath = QStringLiteral("/music/") + title + QStringLiteral(".mp3");
    return j;
}

SmartPlaylist smart(const QUuid& id, const QString& query, std::optional<QString> sort = {}, std::optional<bool> asc = {}) {
    return {.id = id, .name = QStringLiteral("n"), .query = query, .sort = sort, .ascending = asc, .created = Date(0)};
}

QStringList titles(const std::vector<Job>& jobs) {
    QStringList out;
    for (const Job& j : jobs)
        out.append(j.title);
    return out;
}

QStringList titles(const std::vector<SmartPlaylistIndex::Track>& tracks) { return titles(SmartPlaylistIndex::jobs(tracks)); }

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

TEST(SmartPlaylistTest, SortChoicesAndDirections) {
    EXPECT_EQ(SmartPlaylist::sortChoices().size(), 13u);
    EXPECT_EQ(SmartPlaylist::sortChoices()[1], TrackSort::added);
    EXPECT_EQ(smart(idA, "", "rating").sortColumn(), TrackSort::rating);
    EXPECT_FALSE(smart(idA, "", "rating").isAscending());
    EXPECT_TRUE(smart(idA, "", "rating", true).isAscending());
    EXPECT_TRUE(smart(idA, "", "title").isAscending());
    for (const char* sort : {"manual", "match", "Rating"}) {
        EXPECT_EQ(smart(idA, "", QString::fromLatin1(sort)).sortColumn(), std::nullopt) << sort;
        EXPECT_TRUE(smart(idA, "", QString::fromLatin1(sort)).isAscending()) << sort;
    }
}

TEST(SmartPlaylistTest, OnlyFinishedTracksMatchInTheChosenOrder) {
    Job queued = finished("Queued house", 5);
    queued.state = Job::State::queued;
    Job failed = finished("Failed house", 5);
    failed.state = Job::State::failedWith(QStringLiteral("x"));
    Job noFile = finished("No file house", 5);
    noFile.outputPath.reset();
    const std::vector<Job> jobs{finished("Low house", 2), queued, failed, noFile, finished("High house", 4), finished("Other")};
    EXPECT_EQ(titles(smart(idA, "house").matchingJobs(jobs, Date(0))), (QStringList{"Low house", "High house"}));
    EXPECT_EQ(titles(smart(idA, "house", "rating").matchingJobs(jobs, Date(0))), (QStringList{"High house", "Low house"}));
    EXPECT_EQ(titles(smart(idA, "house", "manual", false).matchingJobs(jobs, Date(0))), (QStringList{"Low house", "High house"}));
    EXPECT_EQ(smart(idA, "").matchingJobs(jobs, Date(0)).size(), 3u);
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

TEST(SmartPlaylistIndexTest, RecomputesOnlyWhenItsKeyChanges) {
    SmartPlaylistIndex index;
    const Date now = Date::fromUnixSeconds(3600.0 * 500'000 + 10);
    std::vector<Job> jobs{finished("House one", 1), finished("Techno")};
    std::vector<SmartPlaylist> rules{smart(idA, "house"), smart(idB, "plays:>0"), smart(idA, "techno")};

    EXPECT_TRUE(index.membership(jobs, 1, {}, 1, now).isEmpty());
    EXPECT_FALSE(index.key().has_value());

    auto members = index.membership(jobs, 1, rules, 1, now);
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(titles(members[idA]), QStringList{"House one"});  // the later record with the same id is ignored
    EXPECT_TRUE(members[idB].empty());
    EXPECT_EQ(index.key()->hour, 500'000);

    // A queued import moves the track revision; the finished tracks are the same, so only the key moves
    // (a changed rule under the same rules revision shows that nothing was evaluated).
    Job importing = finished("House two");
    importing.state = Job::State::queued;
    jobs.push_back(importing);
    rules[0].query = QStringLiteral("techno");
    members = index.membership(jobs, 2, rules, 1, now);
    EXPECT_EQ(titles(members[idA]), QStringList{"House one"});
    EXPECT_EQ(index.key()->jobs, 2);

    // A play count on a finished track changes the finished list: everything is evaluated again.
    jobs[0].playCount = 1;
    members = index.membership(jobs, 3, rules, 1, now);
    EXPECT_EQ(titles(members[idA]), QStringList{"Techno"});
    EXPECT_EQ(titles(members[idB]), QStringList{"House one"});
}

TEST(SmartPlaylistIndexTest, HoldsWhatEachSmartPlaylistEvaluatesTo) {
    std::vector<Job> jobs;
    for (int i = 0; i < 40; ++i) {
        Job j = finished(QStringLiteral("Track %1 %2").arg(i).arg(i % 3 ? "house" : "techno"), i % 6);
        j.playCount = i % 5;
        if (i % 7 == 0)
            j.state = Job::State::queued;
        jobs.push_back(j);
    }
    std::vector<SmartPlaylist> rules;
    const char* const queries[] = {"house", "techno", "rating:>=3", "", "plays:0 | rating:5", "-house"};
    const char* const sorts[] = {"rating", "title", "", "plays", "manual", "title"};
    for (int i = 0; i < 6; ++i) {
        rules.push_back(smart(QUuid::createUuid(), QString::fromLatin1(queries[i]), QString::fromLatin1(sorts[i]),
                              i == 5 ? std::optional(false) : std::nullopt));
    }
    rules.push_back(smart(rules[0].id, "techno"));

    SmartPlaylistIndex index;
    const auto& members = index.membership(jobs, 1, rules, 1, Date(0));
    ASSERT_EQ(members.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(titles(members.value(rules[size_t(i)].id)), titles(rules[size_t(i)].matchingJobs(jobs, Date(0)))) << i;
}

TEST(SmartPlaylistIndexTest, ANewHourEvaluatesRelativeRulesAfresh) {
    SmartPlaylistIndex index;
    const double hour0 = 3600.0 * 400'000;
    Job recent = finished("Recent");
    recent.addedAt = Date::fromUnixSeconds(hour0 - 86400 + 1800);  // one day old at half past
    const std::vector<Job> jobs{recent};
    const std::vector<SmartPlaylist> rules{smart(idA, "added:<1")};

    EXPECT_EQ(index.membership(jobs, 1, rules, 1, Date::fromUnixSeconds(hour0 + 60)).value(idA).size(), 1u);
    // Still the same hour: the cached answer stands although the track has aged past a day.
    EXPECT_EQ(index.membership(jobs, 1, rules, 1, Date::fromUnixSeconds(hour0 + 3000)).value(idA).size(), 1u);
    EXPECT_EQ(index.membership(jobs, 1, rules, 1, Date::fromUnixSeconds(hour0 + 3600)).value(idA).size(), 0u);
}

}  // namespace
}  // namespace marovelle
