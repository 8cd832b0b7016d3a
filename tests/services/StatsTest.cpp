#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/work/ManualClock.h"
#include "services/Stats.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

QJsonObject stored(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

TEST(StatsTest, ListeningIsCollectedAndAddedTwentySecondsAfterTheFirstReport) {
    ManualClock clock;
    const QString path = test::tempRoot() + QStringLiteral("/stats-listening.json");
    Stats stats(clock, path);
    for (int i = 0; i < 3; ++i) {
        stats.addListening(5);
        clock.advance(5000);
    }
    stats.addListening(-1);
    EXPECT_EQ(stats.data().listeningSeconds, 0) << "nothing before the flush";
    clock.advance(5000);
    EXPECT_EQ(stats.data().listeningSeconds, 15);
    EXPECT_EQ(stats.pendingListening(), 0);

    // Quitting keeps what waits for the next flush.
    stats.addListening(4);
    stats.saveNow();
    EXPECT_EQ(stored(path).value(QStringLiteral("listeningSeconds")).toDouble(), 19);
}

TEST(StatsTest, PlayerActivitiesCountAndEarnExperience) {
    ManualClock clock;
    const QString path = test::tempRoot() + QStringLiteral("/stats-credits.json");
    Stats stats(clock, path);
    stats.recordTrackPlayed(2);
    stats.recordTrackPlayed(2);
    stats.recordCrossfade(3);
    stats.recordQueuedNext(1);
    stats.recordExport(30);
    EXPECT_EQ(stats.data().tracksPlayed, 2);
    EXPECT_EQ(stats.data().crossfades, 1);
    EXPECT_EQ(stats.data().queuedNext, 1);
    EXPECT_EQ(stats.data().exports, 1);
    EXPECT_EQ(stats.data().xp, 38);
    clock.advance(Stats::saveDelayMs);
    EXPECT_EQ(stored(path).value(QStringLiteral("xp")).toInt(), 38);
    Stats again(clock, path);
    EXPECT_EQ(again.data(), stats.data());
}

}  // namespace
}  // namespace marovelle
