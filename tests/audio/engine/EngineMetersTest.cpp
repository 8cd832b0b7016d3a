#include "audio/engine/EngineMeters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marovelle {
namespace {

TEST(EngineMetersTest, RisesAtOnceFallsByTheFactorAndPublishesOnlyVisibleChanges) {
    EngineMeters meters;
    QSignalSpy published(&meters, &EngineMeters::masterChanged);
    meters.step({0.8f, 0.4f});
    EXPECT_EQ(meters.master(), std::make_pair(0.8f, 0.4f));
    meters.step({0.1f, 0.0f});
    EXPECT_FLOAT_EQ(meters.masterLeft(), 0.8f * 0.82f);
    EXPECT_FLOAT_EQ(meters.masterRight(), 0.4f * 0.82f);
    meters.step({0.9f, 0.0f});
    EXPECT_FLOAT_EQ(meters.masterLeft(), 0.9f);
    EXPECT_EQ(published.count(), 3);

    // A change of 0.003 or less is not shown, and the next fall starts from what is shown.
    meters.step({0.9f, 0.0f});
    EXPECT_EQ(published.count(), 4);  // the right fell visibly
    const auto shown = meters.master();
    meters.step({0.899f, shown.second});
    EXPECT_EQ(meters.master(), shown);
    EXPECT_EQ(published.count(), 4);
}

TEST(EngineMetersTest, FallsAllTheWayToSilenceInsteadOfFreezingNearTheThreshold) {
    EngineMeters meters;
    meters.step({1.0f, 0.5f});
    for (int frame = 0; frame < 60; ++frame)
        meters.step({0.0f, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(meters.master(), std::make_pair(0.0f, 0.0f));

    // A quiet signal under the threshold still shows its own level.
    meters.step({0.01f, 0.012f});
    for (int frame = 0; frame < 10; ++frame)
        meters.step({0.01f, 0.012f});
    EXPECT_FLOAT_EQ(meters.masterLeft(), 0.01f);
    EXPECT_FLOAT_EQ(meters.masterRight(), 0.012f);
}

} // namespace
} // namespace marovelle
