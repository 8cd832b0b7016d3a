#include "audio/midi/ControllerActions.h"

#include <gtest/gtest.h>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckControls.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/MixControls.h"
#include "audio/midi/DeckLayerNotice.h"
#include "library/settings/StoredValue.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

using enum DJControl;
using Kind = ControlEvent::Kind;

class ControllerActionsTest : public ::testing::Test {
protected:
    void SetUp() override { stored::userDefaults().clear(); }
    void TearDown() override { stored::userDefaults().clear(); }
    static DJEngine::Options offline() {
        DJEngine::Options o;
        o.offline = true;
        return o;
    }
    BackgroundWork work;
    ManualClock clock;
    DJSettings settings;
    DJEngine engine{work, clock, [this] {
                        auto o = offline();
                        o.settings = &settings;
                        return o;
                    }()};
    DeckLayerNotice notice{clock, 6};
    ControllerActions actions{engine, settings, notice};
};

TEST_F(ControllerActionsTest, FadersAndKnobsReachTheDecksAndTheMixerAndReadBack) {
    const struct {
        DJControl control;
        double value;
        std::function<double()> read;
        double expected;
    } cases[] = {
        {volumeB, 0.25, [&] { return engine.deckB()->controls()->volume(); }, 0.25},
        {pitchA, 1.0, [&] { return engine.deckA()->controls()->pitch(); }, 16},
        {eqLowA, 0.0, [&] { return engine.deckA()->controls()->eqLow(); }, -1},
        {filterB, 0.75, [&] { return engine.deckB()->controls()->filter(); }, 0.5},
        {crossfader, 0.0, [&] { return engine.mix()->crossfader(); }, -1},
        {cueMix, 1.0, [&] { return engine.mix()->cueMix(); }, 1},
        {headphoneVolume, 1.0, [&] { return engine.mix()->headphoneVolume(); }, 1.5},
    };
    for (const auto& c : cases) {
        actions.perform({c.control, c.value, Kind::absolute, std::nullopt, false});
        EXPECT_DOUBLE_EQ(c.read(), c.expected) << djcontrol::rawName(c.control);
        EXPECT_DOUBLE_EQ(*actions.softwareValue(c.control), c.value) << djcontrol::rawName(c.control);
    }
    settings.setCrossfaderHamster(true);
    actions.perform({crossfader, 0.0, Kind::absolute, std::nullopt, false});
    EXPECT_EQ(engine.mix()->crossfader(), 1);
    EXPECT_DOUBLE_EQ(*actions.softwareValue(crossfader), 0.0);
    EXPECT_FALSE(actions.softwareValue(playA));
}

TEST_F(ControllerActionsTest, ButtonsActOnPressAndPendingControlsDoNothing) {
    // Empty decks cannot sync: the press reaches deck A, which says why.
    DJDeck& deckA = *engine.deckA();
    actions.perform({syncA, 1, Kind::button, std::nullopt, false});
    EXPECT_TRUE(deckA.state().syncMessage());
    deckA.state().setSyncMessage(std::nullopt);
    actions.perform({syncA, 0, Kind::button, std::nullopt, false});
    EXPECT_FALSE(deckA.state().syncMessage()) << "a release does nothing";
    actions.perform({tempoRange, 1, Kind::button, std::nullopt, false});
    EXPECT_EQ(settings.pitchRange(), 50);
    actions.perform({deckLayerB, 4, Kind::button, std::nullopt, false});
    ASSERT_TRUE(notice.hint());
    EXPECT_EQ(notice.hint()->layer, 4);
    EXPECT_TRUE(ControllerActions::pending(hotCue1A));
    EXPECT_FALSE(ControllerActions::pending(sampler2));
    EXPECT_FALSE(ControllerActions::pending(headphoneVolume));
    EXPECT_FALSE(ControllerActions::pending(echoOutA));
    actions.perform({hotCue1A, 1, Kind::button, std::nullopt, false});
}

TEST_F(ControllerActionsTest, SamplerPadsTriggerOnPressAndTheLevelFollowsItsControl) {
    ASSERT_TRUE(engine.start());
    actions.perform({sampler3, 0, Kind::button, std::nullopt, false});
    EXPECT_EQ(engine.sampler()->lastPlayed(), std::nullopt);
    actions.perform({sampler3, 1, Kind::button, std::nullopt, false});
    EXPECT_EQ(engine.sampler()->lastPlayed(), std::optional(QStringLiteral("laser")));
    actions.perform({samplerVolume, 0.4, Kind::absolute, std::nullopt, false});
    EXPECT_DOUBLE_EQ(engine.sampler()->volume(), 0.4);
    engine.stop();
}

}  // namespace
}  // namespace marovelle
