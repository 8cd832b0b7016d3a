#include <gtest/gtest.h>

#include "library/model/Coding.h"
#include "library/model/LibrarySnapshot.h"
#include "library/playlists/SmartPlaylistIndex.h"
#include "library/playlists/SmartPlaylistSelection.h"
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

TEST(SmartPlaylistTest, SortChoicesAndDirections) {
    EXPECT_EQ(SmartPlaylistSelection::sortChoices().size(), 13u);
    EXPECT_EQ(SmartPlaylistSelection::sortChoices()[1], TrackSort::added);
    EXPECT_EQ(SmartPlaylistSelection::sortColumn(smart(idA, "", "rating")), TrackSort::rating);
    EXPECT_FALSE(SmartPlaylistSelection::isAscending(smart(idA, "", "rating")));
    EXPECT_TRUE(SmartPlaylistSelection::isAscending(smart(idA, "", "rating", true)));
    EXPECT_TRUE(SmartPlaylistSelection::isAscending(smart(idA, "", "title")));
    for (const char* sort : {"manual", "match", "Rating"}) {
        EXPECT_EQ(SmartPlaylistSelection::sortColumn(smart(idA, "", QString::fromLatin1(sort))), std::nullopt) << sort;
        EXPECT_TRUE(SmartPlaylistSelection::isAscending(smart(idA, "", QString::fromLatin1(sort)))) << sort;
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
    EXPECT_EQ(titles(SmartPlaylistSelection::matchingJobs(smart(idA, "house"), jobs, Date(0))), (QStringList{"Low house", "High house"}));
    EXPECT_EQ(titles(SmartPlaylistSelection::matchingJobs(smart(idA, "house", "rating"), jobs, Date(0))), (QStringList{"High house", "Low house"}));
    EXPECT_EQ(titles(SmartPlaylistSelection::matchingJobs(smart(idA, "house", "manual", false), jobs, Date(0))), (QStringList{"Low house", "High house"}));
    EXPECT_EQ(SmartPlaylistSelection::matchingJobs(smart(idA, ""), jobs, Date(0)).size(), 3u);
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
        EXPECT_EQ(titles(members.value(rules[size_t(i)].id)), titles(SmartPlaylistSelection::matchingJobs(rules[size_t(i)], jobs, Date(0)))) << i;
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
