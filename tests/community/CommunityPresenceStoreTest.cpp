#include <gtest/gtest.h>

#include <QSignalSpy>

#include "community/CommunityPresenceStore.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

TEST(CommunityPresenceStoreTest, BeatsEvery45SecondsAndASecondStartKeepsTheRhythm) {
    ManualClock clock;
    CommunityPresenceStore presence(clock);
    QSignalSpy beats(&presence, &CommunityPresenceStore::heartbeat);
    EXPECT_FALSE(presence.isRunning());
    presence.start();
    clock.advance(30'000);
    presence.start();
    EXPECT_TRUE(presence.isRunning());
    clock.advance(15'000);
    EXPECT_EQ(beats.count(), 1);
    clock.advance(90'000);
    EXPECT_EQ(beats.count(), 3);
}

}  // namespace
}  // namespace marovelle
