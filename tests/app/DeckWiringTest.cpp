// What the application hands its decks: the governor's word on background preparation, the
// streaming previews' claim, the statistics' credits.
#include <gtest/gtest.h>

#include "app/MarovelleApp.h"
#include "audio/deck/AnalysisUpgrades.h"
#include "audio/deck/DJDeck.h"
#include "audio/engine/DJEngine.h"
#include "library/store/LibraryManager.h"
#include "services/PerformanceGovernor.h"
#include "services/Stats.h"

using namespace marovelle;

TEST(PerformanceGovernor, PreparationByStanceAndLive) {
    using Stance = PerformanceGovernor::Stance;
    const struct {
        Stance stance;
        bool live, allowed;
    } cases[] = {{Stance::free, true, true},         {Stance::guarded, true, true},
                 {Stance::protective, false, true},  {Stance::protective, true, false},
                 {Stance::critical, false, false}};
    PerformanceGovernor governor;
    for (const auto& c : cases) {
        governor.setStance(c.stance);
        governor.setLive(c.live);
        EXPECT_EQ(governor.allowsPreparation(), c.allowed) << int(c.stance) << " live " << c.live;
    }
}

TEST(DeckWiring, TheDecksAskTheGovernorAndCreditTheStatistics) {
    MarovelleApp app;
    const DeckServices& services = app.djEngine().deckB()->services();
    ASSERT_TRUE(services.allowsPreparation && services.playbackAllowed && services.recordHotCue && services.upgrades);
    EXPECT_TRUE(services.allowsPreparation());
    EXPECT_TRUE(services.playbackAllowed());

    // The library's live mode reaches the governor; the upgrades read its stance.
    app.governor().setStance(PerformanceGovernor::Stance::protective);
    app.manager().setLiveMode(true);
    EXPECT_TRUE(app.governor().live());
    EXPECT_FALSE(services.allowsPreparation());
    app.governor().setStance(PerformanceGovernor::Stance::critical);
    EXPECT_EQ(services.upgrades->stance(), AnalysisUpgrades::Stance::critical);
    app.manager().setLiveMode(false);

    const int hotCues = app.stats().data().djHotCues;
    services.recordHotCue(1);
    EXPECT_EQ(app.stats().data().djHotCues, hotCues + 1);
}
