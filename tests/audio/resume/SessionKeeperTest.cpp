#include "audio/resume/SessionKeeper.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

TEST(SessionWriteThrottleTest, SettlesButNeverWaitsLongerThanSixSeconds) {
    SessionWriteThrottle t;
    EXPECT_EQ(t.decide(0), SessionWriteThrottle::Due::positions);
    EXPECT_FALSE(t.delay(0, false));
    EXPECT_EQ(t.delay(0, true), 0.5);
    t.noteChange(0);
    EXPECT_EQ(t.delay(0, false), 1.5);
    for (int s = 1; s <= 5; ++s)
        t.noteChange(s);
    EXPECT_EQ(t.decide(5.5), SessionWriteThrottle::Due::wait);
    EXPECT_DOUBLE_EQ(*t.delay(5.5, false), 0.5);  // aims at six seconds after the first change
    EXPECT_EQ(t.decide(6), SessionWriteThrottle::Due::session);
    t.clearChange();
    t.lastWrite = 6;
    EXPECT_EQ(t.decide(10), SessionWriteThrottle::Due::wait);
    EXPECT_EQ(t.decide(11), SessionWriteThrottle::Due::positions);
    EXPECT_DOUBLE_EQ(*t.delay(7, true), 4);
}

struct Keeper {
    QTemporaryDir dir{test::tempRoot() + QStringLiteral("/keeper-XXXXXX")};
    BackgroundWork work;
    ManualClock clock;
    std::optional<SessionSnapshot> live;
    bool moving = false;
    bool playerMode = true;
    SessionSnapshotStore store{dir.filePath(QStringLiteral("data"))};
    SessionKeeper keeper{{store, clock, work, [this] { return live; }, [this] { return moving; }, [this] { return playerMode; }}};

    void play(const QUuid& track, double position) {
        SessionSnapshot s;
        s.saved = QDateTime::fromSecsSinceEpoch(1766000000 + clock.now() / 1000, Qt::UTC);
        s.mode = SessionSnapshot::Mode::dj;
        s.decks = {{QStringLiteral("A"), track, {QStringLiteral("T"), std::nullopt}, position}};
        live = s;
    }
    void advance(qint64 ms) {
        clock.advance(ms);
        keeper.drain();
    }
};

TEST(SessionKeeperTest, WritesSettledChangesAndMovedPositionsOnly) {
    Keeper k;
    const QUuid track = QUuid::createUuid();
    k.play(track, 0);
    k.keeper.noteChange();
    k.advance(1499);
    EXPECT_EQ(k.keeper.sessionWrites(), 0);
    k.advance(1);
    EXPECT_EQ(k.keeper.sessionWrites(), 1);
    EXPECT_EQ(k.store.read().value->decks[0].track, track);

    // Playing: every five seconds the positions, when they moved, and never the session.
    k.moving = true;
    k.keeper.noteChange();  // play pressed: nothing else changed
    k.play(track, 1);
    k.advance(1500);
    EXPECT_EQ(k.keeper.sessionWrites(), 1);
    EXPECT_EQ(k.keeper.positionWrites(), 1);
    k.play(track, 6);
    k.advance(5000);
    EXPECT_EQ(k.keeper.positionWrites(), 2);
    k.advance(5000);  // not moved
    EXPECT_EQ(k.keeper.positionWrites(), 2);
    k.play(track, 16);
    k.advance(5000);
    EXPECT_EQ(k.keeper.positionWrites(), 3);
    EXPECT_EQ(k.store.read().value->decks[0].position, 16);

    // A new track in a position tick writes the whole session.
    const QUuid next = QUuid::createUuid();
    k.play(next, 0);
    k.advance(5000);
    EXPECT_EQ(k.keeper.sessionWrites(), 2);

    // Nothing left in player mode forgets both files; a flush with nothing writes nothing.
    k.moving = false;
    k.live.reset();
    k.keeper.noteChange();
    k.advance(1500);
    EXPECT_EQ(k.store.read().kind, SessionSnapshotStore::Reading::none);
    EXPECT_FALSE(k.keeper.flush(true));
    k.play(next, 3);
    EXPECT_TRUE(k.keeper.flush(true));
    EXPECT_TRUE(k.store.read().value->endedCleanly);
}

TEST(SessionKeeperTest, EmptyDJModeKeepsTheFiles) {
    Keeper k;
    k.playerMode = false;
    k.play(QUuid::createUuid(), 0);
    k.keeper.noteChange();
    k.advance(1500);
    k.live.reset();
    k.keeper.noteChange();
    k.advance(1500);
    EXPECT_EQ(k.store.read().kind, SessionSnapshotStore::Reading::snapshot);
}

}  // namespace
}  // namespace marovelle
