#include <gtest/gtest.h>

#include <QJsonObject>

#include <limits>

#include "b2b/protocol/B2BCommandGate.h"
#include "library/model/Coding.h"
#include "support/TestSupport.h"

using namespace marovelle;
using Op = B2BAction::Operation;

namespace {

const QUuid deckA = QUuid::createUuid();

B2BAction volumeA(double v = 0.5) {
    B2BAction a;
    a.parameter = B2BParameter::volume;
    a.side = QStringLiteral("A");
    a.values = {v};
    return a;
}

B2BAction crossfader() {
    B2BAction a;
    a.parameter = B2BParameter::crossfader;
    a.values = {0};
    return a;
}

B2BAction transport(Op op, const char* side) {
    B2BAction a;
    a.operation = op;
    a.side = QString::fromLatin1(side);
    return a;
}

// A gate whose snapshot revision 1 left the host at time 0.
struct Gate : ::testing::Test {
    B2BCommandGate gate{QUuid::createUuid()};
    quint64 next = 1;

    void SetUp() override { gate.recordSnapshot(1, 0); }

    B2BCommand command(B2BAction action = volumeA(), std::optional<QUuid> generation = deckA) {
        B2BCommand c;
        c.epoch = gate.epoch;
        c.sequence = next++;
        c.revision = 1;
        c.generation = generation;
        c.action = std::move(action);
        c.generations = {{QStringLiteral("A"), deckA}};
        return c;
    }
    bool admit(double now, B2BAction action = volumeA(), std::optional<QUuid> generation = deckA) {
        return gate.admit(command(std::move(action), generation), deckA, now);
    }
};

}  // namespace

TEST(B2BCommandGateFresh, RefusesEverythingUntilASnapshotWasRecorded) {
    B2BCommandGate gate(QUuid::createUuid());
    EXPECT_EQ(gate.sequence, 0u);
    EXPECT_EQ(gate.tokens, 400);
    B2BCommand c;
    c.epoch = gate.epoch;
    c.sequence = 1;
    c.action = crossfader();
    EXPECT_FALSE(gate.admit(c, std::nullopt, 0));
    EXPECT_EQ(gate.sequence, 1u);
    EXPECT_NE(B2BCommandGate().epoch, B2BCommandGate().epoch);
}

TEST_F(Gate, RefusalsInOrderAndWhatTheyLeaveBehind) {
    // Another epoch and a sequence not above the last one change nothing.
    B2BCommand foreign = command();
    foreign.epoch = QUuid::createUuid();
    EXPECT_FALSE(gate.admit(foreign, deckA, 0.1));
    EXPECT_EQ(gate.sequence, 0u);

    B2BCommand first = command();
    EXPECT_TRUE(gate.admit(first, deckA, 0.1));
    EXPECT_FALSE(gate.admit(first, deckA, 0.1));  // same sequence
    EXPECT_EQ(gate.sequence, first.sequence);

    // Steps 3 to 7 advance the sequence but take no token.
    const double tokens = gate.tokens;
    B2BCommand invalid = command(volumeA(2));
    EXPECT_FALSE(gate.admit(invalid, deckA, 0.1));
    EXPECT_EQ(gate.sequence, invalid.sequence);
    B2BCommand stale = command();
    stale.revision = 2;
    EXPECT_FALSE(gate.admit(stale, deckA, 0.1));
    EXPECT_FALSE(gate.admit(stale, deckA, 0.1));  // sending it again is refused at the sequence
    EXPECT_EQ(gate.sequence, stale.sequence);
    EXPECT_FALSE(admit(0.1, volumeA(), std::nullopt));  // deck A has a generation, the command none
    EXPECT_FALSE(admit(0.1, volumeA(), QUuid::createUuid()));
    EXPECT_EQ(gate.tokens, tokens);
}

TEST_F(Gate, RevisionMustBeFresh) {
    EXPECT_TRUE(admit(0.35));
    EXPECT_FALSE(admit(0.36));
    EXPECT_FALSE(admit(-0.01));  // sent after "now"
    EXPECT_FALSE(admit(std::numeric_limits<double>::quiet_NaN()));

    // Sending a snapshot prunes revisions that are 0.35 s old or older.
    gate.recordSnapshot(2, 0.2);
    EXPECT_EQ(gate.revisions.size(), 2u);
    gate.recordSnapshot(3, 0.35);
    EXPECT_EQ(gate.revisions.count(1), 0u);
    EXPECT_EQ(gate.revisions.size(), 2u);
}

TEST_F(Gate, GenerationCountsOnlyForActionsWithASide) {
    B2BAction sampler;
    sampler.operation = Op::sampler;
    sampler.text = QStringLiteral("horn");
    EXPECT_TRUE(admit(0.1, sampler, QUuid::createUuid()));
    EXPECT_TRUE(admit(0.1, crossfader(), std::nullopt));
    // Both absent count as equal.
    EXPECT_TRUE(gate.admit(command(volumeA(), std::nullopt), std::nullopt, 0.1));
}

TEST_F(Gate, TokenBucketHolds400AndRefillsAt400PerSecond) {
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(admit(0)) << i;
    EXPECT_FALSE(admit(0));
    EXPECT_TRUE(admit(0.0025));
    EXPECT_FALSE(admit(0.0025));
    // Time running backwards refills nothing.
    EXPECT_FALSE(admit(0.001));
}

TEST_F(Gate, HostTouchesBlockTheirKeyFor800ms) {
    gate.recordLocalAction(crossfader(), 0);
    gate.recordSnapshot(1, 0.5);
    EXPECT_FALSE(admit(0.5, crossfader()));
    EXPECT_TRUE(admit(0.5, volumeA()));
    gate.recordSnapshot(1, 0.8);
    EXPECT_TRUE(admit(0.8, crossfader()));

    // Every non-set action on deck B shares "B.transport".
    gate.recordLocalAction(transport(Op::play, "B"), 1);
    gate.recordSnapshot(1, 1.1);
    EXPECT_EQ(gate.localUntil.count(QStringLiteral("B.transport")), 1u);
    const QUuid deckB = QUuid::createUuid();
    B2BCommand cue = command(transport(Op::cue, "B"), deckB);
    const double tokens = gate.tokens + 400 * 0.3;  // refilled since 0.8, capped below
    EXPECT_FALSE(gate.admit(cue, deckB, 1.1));
    EXPECT_EQ(gate.tokens, std::min(tokens, 400.0) - 1);  // a refusal at the keys pays its token
    EXPECT_TRUE(admit(1.1, transport(Op::cue, "A")));

    EXPECT_TRUE(gate.keysFree({}, 1.1));
    EXPECT_FALSE(gate.keysFree({QStringLiteral("mix.crossfader"), QStringLiteral("B.transport")}, 1.1));
    EXPECT_TRUE(gate.keysFree({QStringLiteral("mix.crossfader"), QStringLiteral("A.volume")}, 1.1));
    EXPECT_TRUE(gate.keysFree({QStringLiteral("B.transport")}, 1.8));
}

TEST(B2BCommand, JsonForm) {
    B2BCommand c;
    c.epoch = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-0000000000aa}"));
    c.sequence = 17;
    c.revision = 9;
    c.action.operation = Op::play;
    c.action.side = QStringLiteral("A");
    c.generations = {{QStringLiteral("A"), c.epoch}};
    const QJsonValue written = c.toJson();
    EXPECT_EQ(test::jsonText(written),
              QStringLiteral(R"({"action":{"flag":false,"operation":"play","side":"A","values":[]},)"
                             R"("epoch":"00000000-0000-4000-8000-0000000000AA",)"
                             R"("generations":{"A":"00000000-0000-4000-8000-0000000000AA"},"revision":9,"sequence":17})"));
    EXPECT_EQ(B2BCommand::fromJson(written), c);

    c.generation = QUuid::createUuid();
    EXPECT_EQ(B2BCommand::fromJson(c.toJson()), c);

    const QJsonObject full = written.toObject();
    for (const char* required : {"epoch", "sequence", "revision", "action", "generations"}) {
        QJsonObject missing = full;
        missing.remove(QLatin1StringView(required));
        EXPECT_FALSE(decode<B2BCommand>(missing)) << required;
    }
    QJsonObject negative = full;
    negative.insert(QStringLiteral("sequence"), -1);
    EXPECT_FALSE(decode<B2BCommand>(negative));
    QJsonObject badAction = full;
    badAction.insert(QStringLiteral("action"), test::json(R"({"operation":"dance","values":[],"flag":false})"));
    EXPECT_FALSE(decode<B2BCommand>(badAction));
}
