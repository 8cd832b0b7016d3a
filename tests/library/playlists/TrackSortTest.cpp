#include <gtest/gtest.h>

#include "library/playlists/TrackSort.h"

namespace marovelle {
namespace {

Job named(const QString& title) {
    Job j;
    j.title = title;
    return j;
}

Job withAnalysis(const QString& title, std::optional<double> bpm, std::optional<qint64> key) {
    Job j = named(title);
    AudioAnalysis a;
    a.bpm = bpm;
    a.key = key;
    j.analysis = a;
    return j;
}

QStringList titles(const std::vector<Job>& jobs) {
    QStringList out;
    for (const Job& j : jobs)
        out.append(j.title);
    return out;
}

QStringList sorted(const std::vector<Job>& jobs, TrackSort::Value key, bool ascending,
                   std::optional<double> tempo = std::nullopt, std::optional<int> refKey = std::nullopt) {
    return titles(TrackSort::sort(jobs, ascending, tempo, refKey, key));
}

TEST(TrackSortTest, RawValuesAreExact) {
    EXPECT_EQ(TrackSort::fromRawValue(QStringLiteral("lastPlayed")), TrackSort::lastPlayed);
    EXPECT_EQ(TrackSort::fromRawValue(QStringLiteral("Rating")), std::nullopt);
    EXPECT_EQ(TrackSort::fromRawValue(QStringLiteral("rating ")), std::nullopt);
    for (const auto v : TrackSort::allCases)
        EXPECT_EQ(TrackSort::fromRawValue(TrackSort::rawValue(v)), v);
    EXPECT_FALSE(TrackSort::ascendingByDefault(TrackSort::plays));
    EXPECT_TRUE(TrackSort::ascendingByDefault(TrackSort::match));
}

TEST(TrackSortTest, MissingValuesGoLastInInputOrder) {
    std::vector<Job> jobs{withAnalysis("8B", 120, 0), withAnalysis("1A", 120, 20), named("none"),
                          withAnalysis("8A", 120, 21), withAnalysis("bad", 120, 31), withAnalysis("12B", 120, 4)};
    EXPECT_EQ(sorted(jobs, TrackSort::key, true), (QStringList{"1A", "8A", "8B", "12B", "none", "bad"}));
    EXPECT_EQ(sorted(jobs, TrackSort::key, false), (QStringList{"12B", "8B", "8A", "1A", "none", "bad"}));

    Job old = named("old"), fresh = named("fresh"), never = named("never"), never2 = named("never2");
    old.addedAt = Date(10);
    fresh.addedAt = Date(20);
    EXPECT_EQ(sorted({never, old, never2, fresh}, TrackSort::added, false), (QStringList{"fresh", "old", "never", "never2"}));
    EXPECT_EQ(sorted({never, old, never2, fresh}, TrackSort::added, true), (QStringList{"old", "fresh", "never", "never2"}));
}

TEST(TrackSortTest, TextsAndTies) {
    EXPECT_EQ(sorted({named("Track 10"), named("track 2"), named("Alpha")}, TrackSort::title, true),
              (QStringList{"Alpha", "track 2", "Track 10"}));
    // Equal titles keep their input order in both directions.
    Job first = named("Same"), second = named("Same");
    first.duration = 1;
    second.duration = 2;
    for (bool asc : {true, false}) {
        const auto out = TrackSort::sort({first, second}, asc, {}, {}, TrackSort::title);
        EXPECT_EQ(out[0].duration, 1.0);
    }
    // A blank artist counts as missing.
    Job blank = named("blank"), b = named("b"), a = named("a");
    blank.artist = QStringLiteral("   ");
    b.artist = QStringLiteral("Beta");
    a.artist = QStringLiteral("alpha");
    EXPECT_EQ(sorted({blank, b, a}, TrackSort::artist, false), (QStringList{"b", "a", "blank"}));

    Job fewPlays = named("few"), manyPlays = named("many"), unrated = named("unrated"), top = named("top");
    fewPlays.rating = 4;
    manyPlays.rating = 4;
    manyPlays.playCount = 9;
    top.rating = 5;
    EXPECT_EQ(sorted({unrated, fewPlays, manyPlays, top}, TrackSort::rating, false),
              (QStringList{"top", "many", "few", "unrated"}));
    // Never played counts as 0 and is not missing.
    EXPECT_EQ(sorted({unrated, manyPlays, fewPlays}, TrackSort::plays, true), (QStringList{"unrated", "few", "many"}));
}

TEST(TrackSortTest, MatchRanksByTempoAndKey) {
    std::vector<Job> jobs{withAnalysis("none", {}, 21),      withAnalysis("126 8A", 126, 21), withAnalysis("128 2A", 128, 15),
                          withAnalysis("64 8A", 64, 21),     withAnalysis("128 9A", 128, 16), withAnalysis("zero", 0, 21),
                          withAnalysis("128 nokey", 128, {})};
    EXPECT_EQ(sorted(jobs, TrackSort::match, true, 128, 21),
              (QStringList{"64 8A", "126 8A", "128 9A", "128 nokey", "128 2A", "none", "zero"}));
    EXPECT_EQ(sorted(jobs, TrackSort::match, false, 128, 21),
              (QStringList{"128 2A", "128 9A", "128 nokey", "126 8A", "64 8A", "none", "zero"}));
    EXPECT_EQ(sorted(jobs, TrackSort::match, true), titles(jobs));
    EXPECT_EQ(sorted(jobs, TrackSort::match, true, 0, 21), titles(jobs));
    EXPECT_EQ(sorted(jobs, TrackSort::manual, false), titles(jobs));
}

}  // namespace
}  // namespace marovelle
