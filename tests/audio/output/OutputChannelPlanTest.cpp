#include "audio/output/OutputChannelPlan.h"

#include <gtest/gtest.h>

namespace marovelle {
namespace {

using Map = std::vector<std::int32_t>;

TEST(OutputChannelPlanTest, MasterPairIsMappedOrFallsBackToTheFirstPair) {
    struct Case {
        int device, requested, usable;
        bool ignore;
        std::optional<Map> map;
        bool fellBack;
    };
    const Case cases[] = {
        {2, 0, 0, true, std::nullopt, false},
        {6, 2, 0, true, Map{-1, -1, 0, 1, -1, -1}, false},
        {2, 1, 0, true, std::nullopt, true},  // odd
        {2, 2, 0, true, std::nullopt, true},  // beyond the device
        {4, 2, 2, false, std::nullopt, true},  // beyond the usable count
        {4, 2, 2, true, Map{-1, -1, 0, 1}, false},
    };
    for (const Case& c : cases) {
        const auto plan = OutputChannelPlan::masterOnly(c.device, c.requested, c.usable, c.ignore);
        EXPECT_EQ(plan.channelMap, c.map) << c.device << " " << c.requested;
        EXPECT_EQ(plan.masterFellBack, c.fellBack) << c.device << " " << c.requested;
        EXPECT_EQ(plan.masterFirst, c.map ? c.requested : 0);
        EXPECT_EQ(plan.renderChannels, 2);
        EXPECT_EQ(OutputChannelPlan::usableMasterPair(c.device, c.requested, c.usable, c.ignore),
                  c.fellBack ? std::nullopt : std::optional<int>(c.requested));
    }
    EXPECT_EQ(OutputChannelPlan::identityChannelMap(2, 4), (Map{0, 1, -1, -1}));
    EXPECT_TRUE(OutputChannelPlan::identityChannelMap(2, 0).empty());
}

TEST(OutputChannelPlanTest, PairTitlesUseTheChannelsCommonName) {
    EXPECT_EQ(channelPairLabel(0), "1/2");
    EXPECT_EQ(channelPairLabel(6), "7/8");
    using Names = std::vector<std::optional<QString>>;
    const std::pair<Names, QString> cases[] = {
        {{QStringLiteral("Out 1"), QStringLiteral("Out 2")}, QStringLiteral("1/2 · Out")},
        {{QStringLiteral("L"), QStringLiteral("R")}, QStringLiteral("1/2 · L / R")},
        {{QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("1/2")},
        {{QStringLiteral("Main Out L"), QStringLiteral("Main Out R")}, QStringLiteral("1/2 · Main Out")},
        {{QStringLiteral("Phones"), std::nullopt}, QStringLiteral("1/2 · Phones")},
        {{QStringLiteral("Left monitor output"), QStringLiteral("Right monitor output")}, QStringLiteral("1/2")},
        {{}, QStringLiteral("1/2")},
    };
    for (const auto& [names, title] : cases)
        EXPECT_EQ(channelPairTitle(0, names), title);
}

} // namespace
} // namespace marovelle
