#include <QSet>

#include <gtest/gtest.h>

#include "library/model/Missions.h"

using namespace marovelle;

namespace {

QStringList ids(const std::vector<Missions::Mission>& missions) {
    QStringList out;
    for (const auto& m : missions)
        out << m.id;
    return out;
}

TEST(Missions, SixMissionsInTheirFixedOrder) {
    const auto& all = Missions::all();
    EXPECT_EQ(ids(all), QStringList({"download", "sort", "listen", "mix", "cue", "next"}));
    EXPECT_EQ(all[0].title, u"3 Titel laden");
    EXPECT_EQ(all[5].title, u"2× „Als Nächstes“");
    EXPECT_EQ(all[5].icon, u"text.line.first.and.arrowtriangle.forward");
    EXPECT_EQ(all[3].goal, 3);
    EXPECT_EQ(all[4].goal, 4);
    EXPECT_EQ(all[1].tint.light, all[1].tint.dark);
    EXPECT_EQ(all[0].tint.resolved(true), (Missions::Color{0.32, 0.66, 0.96}));
    EXPECT_EQ(all[0].tint.resolved(false), (Missions::Color{0.08, 0.38, 0.72}));
}

TEST(Missions, ValuesReadTheirCounters) {
    const MissionCounters counters{.downloads = 1, .tracksSorted = 2, .tracksPlayed = 3, .crossfades = 2,
                                   .djTransitions = 1, .djHotCues = 6, .queuedNext = 7};
    const std::pair<const char*, qint64> expected[] = {
        {"download", 1}, {"sort", 2}, {"listen", 3}, {"mix", 3}, {"cue", 6}, {"next", 7},
    };
    const auto& all = Missions::all();
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, QLatin1StringView(expected[i].first));
        EXPECT_EQ(all[i].value(counters), expected[i].second) << expected[i].first;
    }
}

TEST(Missions, DrawPerDayNumber) {
    const std::pair<qint64, QStringList> cases[] = {
        {1, {"download", "listen", "sort"}},
        {2, {"sort", "mix", "download"}},
        {0, {"next", "listen", "mix"}},
    };
    for (const auto& [day, expected] : cases)
        EXPECT_EQ(ids(Missions::draw(day)), expected) << day;
}

TEST(Missions, DayNumberCountsFromTheStartOfTheEra) {
    EXPECT_EQ(Missions::dayNumber(QDate(1, 1, 1)), 1);
    EXPECT_EQ(Missions::dayNumber(QDate(1, 1, 2)), 2);
    EXPECT_EQ(Missions::dayNumber(QDate(2, 1, 1)), 366);
    EXPECT_EQ(Missions::dayNumber(QDate(2001, 1, 1)), 730486);
    EXPECT_EQ(Missions::dayNumber(QDate()), 0);
    EXPECT_EQ(ids(Missions::daily(QDate(1, 1, 1))), QStringList({"download", "listen", "sort"}));
}

TEST(Missions, SameDaySameMissionsAndDaysDiffer) {
    const QDate day(2025, 3, 14);
    const auto missions = Missions::daily(day);
    ASSERT_EQ(missions.size(), 3u);
    EXPECT_EQ(missions, Missions::daily(QDate(2025, 3, 14)));
    // Three drawn from six: distinct, and not the same on every day.
    const QStringList drawn = ids(missions);
    EXPECT_EQ(QSet<QString>(drawn.begin(), drawn.end()).size(), 3);
    bool changes = false;
    for (int d = 1; d <= 7; ++d)
        changes = changes || Missions::daily(day.addDays(d)) != missions;
    EXPECT_TRUE(changes);
}

}  // namespace
