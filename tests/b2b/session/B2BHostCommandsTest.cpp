// A guest's command reaches the host's decks only through the command gate, and then runs as
// the very operation of a local press, DJ-memory writes included.
#include <gtest/gtest.h>

#include "audio/deck/DeckFixture.h"
#include "audio/deck/DeckLoader.h"
#include "b2b/session/B2BHostCommands.h"

namespace marovelle {
namespace {

using Op = B2BAction::Operation;

class B2BHostCommandsTest : public test::DeckFixture {
protected:
    void SetUp() override {
        DeckFixture::SetUp();
        prefer([](DeckSettings& s) { s.autoHotCues = false; });
        library = clickTrack(120);
        ASSERT_EQ(load(*a, library), true);
        a->memorySink = [this](const QUuid&, const DJMemory& memory) { written.push_back(memory); };
        B2BHostCommands::Services services;
        services.track = [this](const QUuid& id) {
            return id == library.id ? std::optional(library) : std::nullopt;
        };
        services.autoDJRunning = [this] { return autoDJ; };
        host = std::make_unique<B2BHostCommands>(*engine, services, B2BCommandGate(epoch));
        host->gate().recordSnapshot(1, 0);
    }

    B2BCommand command(Op operation, std::vector<double> values = {}, bool flag = false) {
        B2BCommand c;
        c.epoch = epoch;
        c.sequence = ++sequence;
        c.revision = 1;
        c.generation = a->listeningSession;
        c.action.operation = operation;
        c.action.side = QStringLiteral("A");
        c.action.values = std::move(values);
        c.action.flag = flag;
        return c;
    }

    const QUuid epoch = QUuid::createUuid();
    quint64 sequence = 0;
    PlayerTrack library;
    bool autoDJ = false;
    std::vector<DJMemory> written;
    std::unique_ptr<B2BHostCommands> host;
};

TEST_F(B2BHostCommandsTest, AnAdmittedCommandRunsTheLocalOperationAndWritesTheMemory) {
    a->seek(4.2);
    EXPECT_TRUE(host->receive(command(Op::hotCue, {2}), 0.1));
    EXPECT_EQ(a->state().hotCues()[2], 4.0);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].hotCues[2], 4.0);

    B2BCommand echo = command(Op::set, {0.4});
    echo.action.parameter = B2BParameter::echo;
    a->setEchoEnabled(false);
    EXPECT_TRUE(host->receive(echo, 0.1));
    EXPECT_TRUE(a->state().echoEnabled()) << "an opened send switches the echo on";
    EXPECT_EQ(a->controls()->echo(), 0.4);
}

TEST_F(B2BHostCommandsTest, NothingPassesWithoutTheGate) {
    a->seek(4.2);
    B2BCommand stale = command(Op::hotCue, {2});
    stale.revision = 7;  // no snapshot of that revision left the host
    B2BCommand replay = command(Op::hotCue, {3});
    B2BCommand foreign = command(Op::hotCue, {4});
    foreign.epoch = QUuid::createUuid();
    B2BCommand otherTrack = command(Op::hotCue, {5});
    otherTrack.generation = QUuid::createUuid();
    EXPECT_FALSE(host->receive(stale, 0.1));
    EXPECT_TRUE(host->receive(replay, 0.1));
    EXPECT_FALSE(host->receive(replay, 0.1)) << "the same sequence again";
    EXPECT_FALSE(host->receive(foreign, 0.1));
    EXPECT_FALSE(host->receive(otherTrack, 0.1));
    EXPECT_FALSE(host->receive(command(Op::hotCue, {6}), 1.0)) << "the revision is too old by now";
    const DeckState::CueSlots only{std::nullopt, std::nullopt, std::nullopt, 4.0};
    EXPECT_EQ(a->state().hotCues(), only);
    EXPECT_EQ(written.size(), 1u);

    // A touch of the host's own user blocks the same control for a moment.
    host->gate().recordLocalAction(command(Op::set).action, 0.1);
    B2BCommand pitch = command(Op::set, {5});
    pitch.action.parameter = B2BParameter::pitch;
    host->gate().recordLocalAction(pitch.action, 0.1);
    EXPECT_FALSE(host->receive(pitch, 0.2));
    EXPECT_EQ(a->controls()->pitch(), 0);
}

TEST_F(B2BHostCommandsTest, AGuestsLoadIsRefusedForALockedOrPlayingDeckAndDuringTheAutoDJ) {
    B2BCommand load = command(Op::load);
    load.action.identifier = library.id;
    a->setLocked(true);
    EXPECT_FALSE(host->receive(load, 0.1));
    a->setLocked(false);
    a->play();
    load.sequence = ++sequence;
    EXPECT_FALSE(host->receive(load, 0.1)) << "a playing deck keeps its track";
    a->pause();
    autoDJ = true;
    load.sequence = ++sequence;
    EXPECT_FALSE(host->receive(load, 0.1));
    autoDJ = false;
    load.sequence = ++sequence;
    const int generation = a->loader().loadGeneration();
    EXPECT_TRUE(host->receive(load, 0.1));
    EXPECT_EQ(a->loader().loadGeneration(), generation + 1);
    settle();

    // Mixer and engine actions are not the decks' to carry out.
    B2BCommand sync = command(Op::sync);
    sync.generation = a->listeningSession;
    EXPECT_FALSE(host->receive(sync, 0.1));
}

}  // namespace
}  // namespace marovelle

namespace marovelle {
namespace {

TEST_F(B2BHostCommandsTest, TheMixerSamplerAndTransitionsOfAGuestPassTheSameGate) {
    const auto engineCommand = [&](Op operation) {
        B2BCommand c = command(operation);
        c.action.side.reset();
        c.generation.reset();
        return c;
    };
    B2BCommand fader = engineCommand(Op::set);
    fader.action.parameter = B2BParameter::crossfader;
    fader.action.values = {0.5};
    EXPECT_TRUE(host->receive(fader, 0.1));
    EXPECT_EQ(engine->mix()->crossfader(), 0.5);
    EXPECT_FALSE(host->receive(fader, 0.1)) << "a replay is refused by the gate";
    B2BCommand wild = engineCommand(Op::set);
    wild.action.parameter = B2BParameter::crossfader;
    wild.action.values = {7};
    EXPECT_FALSE(host->receive(wild, 0.1));
    EXPECT_EQ(engine->mix()->crossfader(), 0.5);

    B2BCommand pad = engineCommand(Op::sampler);
    pad.action.text = QStringLiteral("kick");
    EXPECT_TRUE(host->receive(pad, 0.1));
    EXPECT_EQ(engine->sampler()->lastPlayed(), std::optional(QStringLiteral("kick")));
    B2BCommand stale = engineCommand(Op::sampler);
    stale.action.text = QStringLiteral("horn");
    stale.revision = 7;
    EXPECT_FALSE(host->receive(stale, 0.1));
    EXPECT_EQ(engine->sampler()->lastPlayed(), std::optional(QStringLiteral("kick")));

    B2BCommand towardsB = command(Op::transition, {8});
    towardsB.action.side = QStringLiteral("B");
    towardsB.generation = b->listeningSession;
    EXPECT_TRUE(host->receive(towardsB, 0.1));
    EXPECT_TRUE(engine->isAutoFading());
    EXPECT_TRUE(host->receive(engineCommand(Op::cancelTransition), 0.1));
    EXPECT_FALSE(engine->isAutoFading());
}

} // namespace
} // namespace marovelle
