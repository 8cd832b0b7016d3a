// The back-to-back gate in front of every operation, the reported parameters, and the command
// sequences the deck queues for its render core (taken off the queue as the render would).
#include <gtest/gtest.h>

#include "DeckFixture.h"
#include "audio/deck/DeckSync.h"

namespace marovelle {
namespace {

using Kind = DeckCommand::Kind;
using Op = B2BAction::Operation;
using test::SentCommand;

class DeckCommandsTest : public test::DeckFixture {
protected:
    void SetUp() override {
        DeckFixture::SetUp();
        ASSERT_EQ(load(*a, clickTrack(120)), true);
        test::takeCommands(*a->core());
    }

    // A hook that records every action and takes it when `taking` says so.
    void listen(DJDeck& deck) {
        deck.b2bInput = [this](const B2BAction& action) {
            actions.push_back(action);
            return taking;
        };
    }

    std::vector<SentCommand> sent() { return test::takeCommands(*a->core()); }

    std::vector<B2BAction> actions;
    bool taking = false;
};

TEST_F(DeckCommandsTest, TheGateNamesTheSideAndATakenOperationChangesNothing) {
    listen(*a);
    listen(*b);
    taking = true;
    const double before = a->motion()->position();
    a->seek(12);
    b->play();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].operation, Op::seek);
    EXPECT_EQ(actions[0].side, QStringLiteral("A"));
    EXPECT_EQ(actions[0].values, std::vector<double>{12});
    EXPECT_EQ(actions[1].side, QStringLiteral("B"));
    EXPECT_EQ(a->motion()->position(), before);
    EXPECT_TRUE(sent().empty());

    // A taken load leaves the deck's track and audio as they are.
    const auto track = a->track();
    const PlayerTrack next = clickTrack(100);
    a->load(next);
    EXPECT_EQ(actions.back().operation, Op::load);
    EXPECT_EQ(actions.back().identifier, next.id);
    EXPECT_EQ(a->track(), track);
    EXPECT_TRUE(pending.empty());

    // While state is applied in bulk nothing is offered: a mirror swallows, a host plays on.
    actions.clear();
    a->b2bApplying = true;
    a->b2bMirror = true;
    a->play();
    EXPECT_FALSE(a->isPlaying());
    a->b2bMirror = false;
    a->play();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(actions.empty());
}

TEST_F(DeckCommandsTest, ReportedParametersStoreFirstAndActOnlyWhenNotTaken) {
    listen(*a);
    taking = true;
    a->core()->parameters.keylock.store(0);
    a->setKeyLock(true);
    EXPECT_TRUE(a->state().keyLock()) << "the control shows it at once";
    EXPECT_EQ(a->core()->parameters.keylock.load(), 0) << "the host decides";
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].operation, Op::set);
    EXPECT_EQ(actions[0].parameter, B2BParameter::keyLock);
    EXPECT_EQ(actions[0].values, std::vector<double>{1.0});

    const struct {
        std::function<void()> change;
        B2BParameter parameter;
        double value;
    } cases[] = {
        {[this] { a->setEchoStyle(EchoStyle::lowCut); }, B2BParameter::echoStyle, 2},
        {[this] { a->setKeyShift(-3); }, B2BParameter::keyShift, -3},
        {[this] { a->setSlip(true); }, B2BParameter::slip, 1},
        {[this] { a->setHeadphoneCue(true); }, B2BParameter::headphoneCue, 1},
        {[this] { a->setBeatJumpBeats(8); }, B2BParameter::beatJumpBeats, 8},
        {[this] { a->controls()->setEqLow(-0.5); }, B2BParameter::eqLow, -0.5},
    };
    for (const auto& c : cases) {
        actions.clear();
        c.change();
        ASSERT_EQ(actions.size(), 1u) << c.parameter.name().toStdString();
        EXPECT_EQ(actions[0].parameter, c.parameter);
        EXPECT_EQ(actions[0].values, std::vector<double>{c.value});
    }
    EXPECT_EQ(a->core()->parameters.headphone.load(), 0) << "taken: the cue bus stays as it was";
    EXPECT_EQ(a->core()->parameters.eqLow.load(), -0.5) << "the strip's hook runs whatever the report says";

    // The beat-effect length is checked first and stored only when the report is not taken.
    for (const double refused : {0.1, 128.0, std::nan("")}) {
        actions.clear();
        a->setFxBeats(refused);
        EXPECT_TRUE(actions.empty()) << refused;
    }
    a->setFxBeats(64);
    EXPECT_EQ(a->state().fxBeats(), 4) << "taken";
    taking = false;
    a->setFxBeats(0.125);
    EXPECT_EQ(a->state().fxBeats(), 0.125);

    // Opening the echo send switches the echo on first.
    a->setEchoEnabled(false);
    actions.clear();
    a->setEcho(0.5);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].parameter, B2BParameter::echoEnabled);
    EXPECT_EQ(actions[0].values, std::vector<double>{1.0});
    EXPECT_EQ(actions[1].parameter, B2BParameter::echo);
}

TEST_F(DeckCommandsTest, TransportSequences) {
    a->seek(5);
    const std::uint64_t serial = a->serial();
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::clearLoop}, {Kind::jump, 5}}));
    EXPECT_EQ(a->positionSerial, serial) << "the jump's";

    a->pause();
    EXPECT_TRUE(sent().empty()) << "pausing a stopped deck sends nothing";

    a->play();
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::play, 5, 0, true}}));
    a->pause();
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::pause}, {Kind::clearLoop}}));

    // Scrubbing a stopped deck plays a short piece at the new place, when asked to.
    a->scrub(7);
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::clearLoop}, {Kind::jump, 7}, {Kind::preview, 7}}));
    prefer([](DeckSettings& s) { s.audibleScrub = false; });
    a->scrub(8);
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::clearLoop}, {Kind::jump, 8}}));
}

TEST_F(DeckCommandsTest, TheJogScratchesAStoppedDeckAndBendsAPlayingOne) {
    DeckParameters& cells = a->core()->parameters;
    // One turn at the sensitivity; the scratch lets go 0.15 s after the last movement.
    const struct {
        double sensitivity, target;
    } turns[] = {{1, 11.80018}, {0.5, 10.90009}};
    for (const auto& c : turns) {
        prefer([&](DeckSettings& s) { s.jogSensitivity = c.sensitivity; });
        a->seek(10);
        a->jog(720);
        EXPECT_EQ(cells.scratching.load(), 1.0) << c.sensitivity;
        EXPECT_NEAR(cells.scratchTarget.load(), c.target, 1e-5) << c.sensitivity;
        clock.advance(100);
        a->tick(0.1);
        EXPECT_EQ(cells.scratching.load(), 1.0) << "still held";
        clock.advance(100);
        a->tick(0.1);
        EXPECT_EQ(cells.scratching.load(), 0.0) << c.sensitivity;
    }
    prefer([](DeckSettings& s) { s.jogSensitivity = 1; });

    // On a playing deck ten ticks in a frame bend it, and the bend dies away to exactly none.
    a->play();
    a->jog(10);
    EXPECT_EQ(cells.scratching.load(), 0.0);
    std::vector<double> bends;
    for (int frame = 0; frame < 12; ++frame) {
        a->tick(1.0 / 60);
        bends.push_back(a->bendAmount);
    }
    EXPECT_NEAR(bends[0], 0.0108, 1e-9);
    EXPECT_NEAR(bends[1], 0.00756, 1e-9);
    EXPECT_NEAR(bends[2], 0.005292, 1e-9);
    EXPECT_EQ(bends.back(), 0.0);

    // A bend is limited; while a nudge runs it owns the bend.
    a->bend(1.5);
    EXPECT_EQ(a->bendAmount, 0.9);
    a->bend(0);
    a->nudge(0.05);
    a->bend(0.5);
    EXPECT_EQ(a->bendAmount, 0.0);
    a->tick(1.0 / 60);
    EXPECT_NEAR(a->bendAmount, 0.09, 1e-12) << "full step while far from the target";
    for (int frame = 0; frame < 600 && a->bendAmount != 0; ++frame)
        a->tick(1.0 / 60);
    EXPECT_EQ(a->bendAmount, 0.0) << "the target reached";
    a->endNudge();
    a->bend(0.2);
    EXPECT_EQ(a->bendAmount, 0.2);
}

TEST_F(DeckCommandsTest, AScratchInSlipModeLetsGoWhereTheSilentPlayheadIs) {
    a->seek(10);
    a->setSlip(true);
    a->play();
    sent();
    a->beginScratch();
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::beginSlip}}));
    a->scratch(4);
    EXPECT_EQ(a->core()->parameters.scratchTarget.load(), 4);
    clock.advance(2000);
    a->endScratch();
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::endSlip, 0, 0, true}}));
    EXPECT_NEAR(a->motion()->position(), 12, 1e-9) << "not where the hand left the record";
    EXPECT_EQ(a->positionSerial, a->serial());
}

TEST_F(DeckCommandsTest, ARollRunsOverASilentPlayheadAndReturnsToIt) {
    a->seek(20.2);
    a->play();
    sent();
    a->startRoll(0.5);
    EXPECT_EQ(a->state().rollBeats(), 0.5);
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::beginSlip}, {Kind::setLoop, 20.0, 20.25, true}}));

    clock.advance(2000);
    a->controls()->setPitch(5);
    a->endRoll();
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::clearLoop}, {Kind::endSlip, 0, 0, true}}));
    EXPECT_NEAR(a->motion()->position(), 22.3, 1e-9) << "20.2 + 2 s at +5 %";
    EXPECT_EQ(a->positionSerial, a->serial());

    a->pause();
    sent();
    a->startRoll(1);
    EXPECT_TRUE(sent().empty()) << "a stopped deck does not roll";
}

TEST_F(DeckCommandsTest, PhaseShiftsAndLoadsSetThePositionSerial) {
    a->sync().correctPhase(0.25);
    EXPECT_EQ(sent(), (std::vector<SentCommand>{{Kind::correctPhase, 0.25}}));
    EXPECT_EQ(a->positionSerial, a->serial());

    // A load reuses the held audio: a new load command for the same buffers, from 0.
    a->load(*a->track());
    const auto commands = sent();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), (SentCommand{Kind::load, 0}));
    EXPECT_EQ(a->positionSerial, a->serial());
    settle();
}

}  // namespace
}  // namespace marovelle
