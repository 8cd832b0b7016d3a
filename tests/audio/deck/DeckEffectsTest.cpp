// Timed ramps, the performance effects they carry, the beat effect with its pads and presets,
// and the one configuration all of it reaches the render core as.
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "DeckFixture.h"
#include "audio/deck/DeckEffects.h"

namespace marovelle {
namespace {

using Kind = BeatEffects::Kind;

class DeckEffectsTest : public test::DeckFixture {
protected:
    void SetUp() override {
        DeckFixture::SetUp();
        ASSERT_EQ(load(*a, clickTrack(120)), true);
        a->seek(10);
        a->play();
        drain();
    }

    // The configurations queued since the last look.
    std::vector<DeckFXConfiguration> drain() {
        std::vector<DeckFXConfiguration> queued;
        while (auto configuration = a->core()->effectUpdates.pop())
            queued.push_back(*configuration);
        return queued;
    }

    // Moves the deck's clock and runs one frame.
    void after(int milliseconds) {
        clock.advance(milliseconds);
        a->tick(milliseconds / 1000.0);
    }

    double velocity() const { return a->core()->parameters.velocity.load(); }
};

// Finished ramps go by identity once every ramp has stepped, and their completions run only
// on the settled list: a completion that changes the list cannot take a running ramp with it.
TEST_F(DeckEffectsTest, FinishedRampsAreRemovedByIdentityAndCompleteAfterThePass) {
    DeckEffects& effects = a->effects();
    std::vector<std::string> log;
    effects.addRamp(0.1, true, [&](double p) { log.push_back("first " + std::to_string(p)); },
                    [&] { log.push_back("first done"); });
    const auto running = effects.addRamp(5, false, [&](double p) { log.push_back("fade " + std::to_string(p)); }, {});
    effects.addRamp(0.2, true, [&](double p) { log.push_back("third " + std::to_string(p)); }, [&] {
        log.push_back("third done");
        a->allEffectsOff();  // leaves the fade, a ramp that is no effect
    });
    after(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"first 1.000000", "fade 0.200000", "third 1.000000", "third done",
                                             "first done"}))
        << "all steps first, the later ramp completes first";
    ASSERT_EQ(effects.automations().size(), 1u);
    EXPECT_EQ(effects.automations()[0].id, running);
    log.clear();
    after(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"fade 0.400000"}));
}

TEST_F(DeckEffectsTest, BackspinEndsPausedWhereTheSpinStoppedOrReturnsToTheSlipHead) {
    a->backspin();
    EXPECT_EQ(a->state().effectActive(), QStringLiteral("Backspin"));
    after(10);
    EXPECT_LT(velocity(), -3.0) << "hard backwards";
    a->brake(1);
    a->echoOut(4);
    EXPECT_EQ(a->state().effectActive(), QStringLiteral("Backspin")) << "one effect at a time";
    after(400);
    EXPECT_LT(velocity(), 0);
    after(450);
    EXPECT_FALSE(a->state().effectActive());
    EXPECT_FALSE(a->isPlaying());

    a->setSlip(true);
    a->play();
    const double from = a->motion()->position();
    a->backspin();
    after(900);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(velocity(), 1);
    EXPECT_NEAR(a->motion()->position(), from + 0.9, 1e-9) << "where the track would be";

    a->pause();
    a->backspin();
    EXPECT_FALSE(a->state().effectActive()) << "a paused deck does not spin";
}

TEST_F(DeckEffectsTest, ABrakeOfNoTimeStillRunsAFrameAndPauses) {
    a->brake(0);
    after(5);
    EXPECT_TRUE(a->isPlaying());
    after(10);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(velocity(), 0) << "stays stopped until the next start";
    a->play();
    EXPECT_EQ(velocity(), 1);
}

TEST_F(DeckEffectsTest, EchoOutPlaysABeatIntoTheEchoThenLetsTheTailFade) {
    a->state().setBpm(std::nullopt);  // counts as 120 BPM
    a->echoOut(4);
    auto pushed = drain();
    ASSERT_FALSE(pushed.empty());
    EXPECT_TRUE(pushed.back().echoOut);
    EXPECT_EQ(pushed.back().echoAmount, 1);
    EXPECT_TRUE(pushed.back().echoEnabled);
    EXPECT_EQ(pushed.back().echoFeedback, 0.72);
    after(490);
    EXPECT_TRUE(a->isPlaying());
    after(20);
    EXPECT_FALSE(a->isPlaying()) << "one beat: 0.5 s";
    EXPECT_EQ(a->state().effectActive(), QStringLiteral("Echo-Out"));
    after(1000);
    EXPECT_LT(a->effects().echoOutFeedback, 0.72);
    after(1010);
    EXPECT_FALSE(a->state().effectActive()) << "a 4-beat tail: 2 s";
    pushed = drain();
    ASSERT_FALSE(pushed.empty());
    EXPECT_FALSE(pushed.back().echoOut);

    // Switched off within its first beat, the track plays on.
    a->play();
    a->echoOut(4);
    after(200);
    a->allEffectsOff();
    after(1000);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(a->state().effectActive());
}

TEST_F(DeckEffectsTest, AllEffectsOffKeepsTheAutoDJsFadesAndStopsFilterRamps) {
    a->addAutomation(DeckControls::Key::volume, 0, 10);
    a->effects().rampFilter(0.8, 10);
    a->setEcho(0.6);
    a->beatFX(Kind::gate, true, 1);
    after(1000);
    const double filter = a->controls()->filter();
    EXPECT_NEAR(filter, 0.08, 1e-9);
    const std::uint64_t generation = a->core()->effectGeneration.load();
    a->allEffectsOff();
    EXPECT_EQ(a->effects().automations().size(), 1u);
    EXPECT_EQ(a->controls()->echo(), 0);
    EXPECT_FALSE(a->state().fxActive());
    EXPECT_EQ(a->core()->effectGeneration.load(), generation + 1);
    after(1000);
    EXPECT_EQ(a->controls()->filter(), filter) << "left where it stood";
    EXPECT_LT(a->controls()->volume(), 0.85) << "the fade goes on";
}

TEST_F(DeckEffectsTest, TheCensorPlaysBackwardsAndReturnsWhereTheTrackWouldBe) {
    a->startRoll(1);
    a->startCensor();
    EXPECT_FALSE(a->state().effectActive()) << "not over a roll";
    a->endRoll();
    a->endCensor();  // nothing to end

    a->seek(29.0);
    a->play();
    a->startCensor();
    EXPECT_EQ(velocity(), -1);
    clock.advance(2000);
    a->endCensor();
    EXPECT_EQ(velocity(), 1);
    EXPECT_NEAR(a->motion()->position(), a->duration() - 0.02, 1e-9) << "not past the end";
}

TEST_F(DeckEffectsTest, BeatEffectSwitching) {
    a->beatFX(Kind::flanger, true, 4);
    const std::uint64_t trigger = a->effects().fxTrigger;
    a->beatFX(Kind::flanger, true, 4);
    EXPECT_EQ(a->effects().fxTrigger, trigger) << "the running effect is not restarted";
    a->beatFX(Kind::flanger, true, 8);
    EXPECT_EQ(a->effects().fxTrigger, trigger + 1);
    drain();
    a->beatFX(Kind::phaser, false, 8);
    a->beatFX(Kind::flanger, false, 4);
    EXPECT_TRUE(a->state().fxActive()) << "off for another effect or length is ignored";
    EXPECT_TRUE(drain().empty());

    a->beatFX(Kind::flanger, false, 8);
    a->state().setFxKind(Kind::none);
    a->toggleBeatFX();
    EXPECT_EQ(a->state().fxKind(), Kind::flanger);
    EXPECT_TRUE(a->state().fxActive());

    a->toggleBeatFX();
    a->state().setFxKind(Kind::autopan);
    drain();
    a->nextBeatFX();
    EXPECT_EQ(a->state().fxKind(), Kind::flanger);
    EXPECT_TRUE(drain().empty()) << "off, only the kind changes";

    // A mirrored deck tells the host each step.
    std::vector<B2BAction> sent;
    a->b2bMirror = true;
    a->b2bInput = [&sent](const B2BAction& action) {
        sent.push_back(action);
        return true;
    };
    a->effects().selectBeatFX(Kind::gate);
    EXPECT_EQ(sent.size(), 3u) << "flanger → phaser → crush → gate";
}

TEST_F(DeckEffectsTest, PadsPresetsAndEchoSteps) {
    a->beatFX(Kind::chorus, true, 8);
    a->effects().setFXPad(1, Kind::gate, 0.25);  // the running one
    EXPECT_FALSE(a->state().fxActive());
    EXPECT_EQ(a->state().fxPads()[1], (BeatFXPad{Kind::gate, 0.25}));
    a->effects().setFXPad(2, Kind::none, 4);
    a->effects().setFXPad(8, Kind::gate, 4);
    EXPECT_EQ(a->state().fxPads()[2], BeatFXPad::builtIn()[2]) << "invalid edits are ignored";

    // Stored for side A only; a new deck A finds them, deck B keeps the built-in ones.
    DJDeck fresh(Side::a, work, clock, settings.deckSettings());
    EXPECT_EQ(fresh.state().fxPads(), a->state().fxPads());
    DJDeck other(Side::b, work, clock, settings.deckSettings());
    EXPECT_EQ(other.state().fxPads(), BeatFXPad::builtIn());

    drain();
    a->selectFXPreset(DJFXPreset::room);
    EXPECT_EQ(a->controls()->reverb(), 0);
    EXPECT_EQ(a->state().reverbDecay(), 0.75);
    EXPECT_EQ(drain().size(), 1u) << "one push for the whole preset";
    a->selectFXPreset(DJFXPreset::dub);
    EXPECT_FALSE(a->state().echoEnabled());
    EXPECT_EQ(a->controls()->echo(), 0.35);
    EXPECT_EQ(a->state().echoFeedback(), 0.55);
    EXPECT_EQ(a->state().echoStyle(), EchoStyle::dub);
    a->selectFXPreset(DJFXPreset::gate);
    EXPECT_EQ(a->state().fxKind(), Kind::gate);
    EXPECT_EQ(a->state().fxBeats(), 0.5);
    EXPECT_EQ(a->controls()->fxDepth(), 0.8);

    const struct {
        double from;
        int steps;
        double to;
    } steps[] = {{0.6, 1, 0.75}, {4, 1, 4}, {1.5, -10, 0.0625}, {0.625, 1, 0.75}};
    for (const auto& c : steps) {
        a->setEchoBeats(c.from);
        a->effects().stepEchoBeats(c.steps);
        EXPECT_EQ(a->state().echoBeats(), c.to) << c.from << " by " << c.steps;
    }
}

TEST(DeckPads, StoredPadsAreTakenOnlyWhenAllEightAreGood) {
    const auto with = [](int pad, BeatFXPad changed) {
        BeatFXPad::Pads pads = BeatFXPad::builtIn();
        pads[static_cast<std::size_t>(pad)] = changed;
        return BeatFXPad::encode(pads);
    };
    EXPECT_EQ(BeatFXPad::decode(BeatFXPad::encode(BeatFXPad::builtIn())), BeatFXPad::builtIn());
    EXPECT_TRUE(BeatFXPad::decode(with(0, {Kind::gate, 0.125})));
    EXPECT_TRUE(BeatFXPad::decode(with(0, {Kind::gate, 64})));
    EXPECT_FALSE(BeatFXPad::decode(with(0, {Kind::gate, 0.1})));
    EXPECT_FALSE(BeatFXPad::decode(with(0, {Kind::gate, 65})));
    EXPECT_FALSE(BeatFXPad::decode(with(0, {Kind::none, 4})));
    EXPECT_FALSE(BeatFXPad::decode("not json"));
    QJsonArray seven = QJsonDocument::fromJson(BeatFXPad::encode(BeatFXPad::builtIn())).array();
    seven.removeLast();
    EXPECT_FALSE(BeatFXPad::decode(QJsonDocument(seven).toJson()));
}

TEST_F(DeckEffectsTest, TheConfigurationGoesOutOnlyWhenItChanged) {
    a->pushFXConfiguration();
    EXPECT_TRUE(drain().empty());
    a->setEchoFeedback(a->state().echoFeedback());
    EXPECT_TRUE(drain().empty()) << "the same value again queues nothing";

    a->state().setBpm(std::nullopt);
    a->beatFX(Kind::tremolo, true, 2);
    const DeckFXConfiguration c = a->effects().configuration();
    EXPECT_EQ(c.gridPeriod, 1.0) << "2 beats at half a second";
    EXPECT_NEAR(c.period, 1.0, 1e-12);
    a->setEchoBeats(64);
    EXPECT_EQ(a->effects().echoTime(), 16) << "at most 16 s";

    // A freshly attached core receives the configuration twice: the rate's push and the forced one.
    DJDeck fresh(Side::b, work, clock, settings.deckSettings());
    fresh.attach(rate, nullptr);
    int queued = 0;
    while (fresh.core()->effectUpdates.pop())
        ++queued;
    EXPECT_EQ(queued, 2);
}

}  // namespace
}  // namespace marovelle
