#include <gtest/gtest.h>

#include <QJsonObject>

#include <cmath>
#include <limits>

#include "b2b/protocol/B2BAction.h"
#include "b2b/protocol/B2BCoding.h"
#include "support/TestSupport.h"

using namespace marovelle;
using Op = B2BAction::Operation;
using P = B2BParameter;

namespace {

const QUuid someID = QUuid::fromString(QStringLiteral("{6f0c1a52-3b1e-4d8e-9a77-2c4d5e6f7a8b}"));
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

B2BAction act(Op op, std::optional<QString> side = QStringLiteral("A"), std::vector<double> values = {},
              std::optional<QString> text = std::nullopt, bool identifier = false) {
    B2BAction a;
    a.operation = op;
    a.side = side;
    a.values = std::move(values);
    a.text = std::move(text);
    if (identifier)
        a.identifier = someID;
    return a;
}

B2BAction set(P p, double v, std::optional<QString> side = std::nullopt) {
    B2BAction a;
    a.operation = Op::set;
    a.parameter = p;
    a.values = {v};
    a.side = side;
    return a;
}

const std::optional<QString> A = QStringLiteral("A");
const std::optional<QString> none = std::nullopt;
QString s(const char* t) { return QString::fromUtf8(t); }

struct ValidityCase {
    const char* what;
    B2BAction action;
    bool valid;
};

}  // namespace

TEST(B2BAction, ValidityFollowsTheOperationAndParameterTables) {
    const ValidityCase cases[] = {
        {"mixer set with side", set(P::crossfader, 0, A), false},
        {"mixer set without side", set(P::crossfader, 0), true},
        {"deck set without side", set(P::volume, 0.5), false},
        {"deck set with side", set(P::volume, 0.5, A), true},
        {"set without parameter", act(Op::set, A, {0.5}), false},
        {"set with two values", [] { auto a = set(P::volume, 0.5, A); a.values.push_back(0.5); return a; }(), false},
        {"keyShift 2.5", set(P::keyShift, 2.5, A), false},
        {"keyShift -6", set(P::keyShift, -6, A), true},
        {"keyLock 0.5", set(P::keyLock, 0.5, A), false},
        {"quantize 1", set(P::quantize, 1), true},
        {"echoBeats 0.0625", set(P::echoBeats, 0.0625, A), true},
        {"echoBeats 16", set(P::echoBeats, 16, A), true},
        {"echoBeats 16.01", set(P::echoBeats, 16.01, A), false},
        {"pitch -90", set(P::pitch, -90, A), true},
        {"pitch -90.5", set(P::pitch, -90.5, A), false},
        {"headphoneVolume 2", set(P::headphoneVolume, 2), true},
        {"set NaN", set(P::crossfader, kNaN), false},
        {"lower-case side", act(Op::play, QStringLiteral("a")), false},
        {"play", act(Op::play), true},
        {"play without side", act(Op::play, none), false},
        {"play with a value", act(Op::play, A, {1}), false},
        {"hotCue 7", act(Op::hotCue, A, {7}), true},
        {"hotCue 8", act(Op::hotCue, A, {8}), false},
        {"hotCue 2.5", act(Op::hotCue, A, {2.5}), false},
        {"scaleLoop 2", act(Op::scaleLoop, A, {2}), true},
        {"scaleLoop 0.5", act(Op::scaleLoop, A, {0.5}), true},
        {"scaleLoop 1", act(Op::scaleLoop, A, {1}), false},
        {"callMemoryCue 1", act(Op::callMemoryCue, A, {1}), true},
        {"callMemoryCue -1", act(Op::callMemoryCue, A, {-1}), true},
        {"callMemoryCue 0", act(Op::callMemoryCue, A, {0}), false},
        {"beatFX 16 0.125", act(Op::beatFX, A, {16, 0.125}), true},
        {"beatFX 17 4", act(Op::beatFX, A, {17, 4}), false},
        {"beatFX 3", act(Op::beatFX, A, {3}), false},
        {"jog -1440", act(Op::jog, A, {-1440}), true},
        {"jog 1440.5", act(Op::jog, A, {1440.5}), false},
        {"seek -1", act(Op::seek, A, {-1}), false},
        {"shiftDownbeat 1.5", act(Op::shiftDownbeat, A, {1.5}), false},
        {"stemMix four gains", act(Op::stemMix, A, {0, 0.25, 0.5, 1}), true},
        {"stemMix three gains", act(Op::stemMix, A, {0, 0.25, 0.5}), false},
        {"stemGain 3 1.1", act(Op::stemGain, A, {3, 1.1}), false},
        {"sampler with side", act(Op::sampler, A, {}, s("kick")), false},
        {"sampler kick", act(Op::sampler, none, {}, s("kick")), true},
        {"sampler Kick", act(Op::sampler, none, {}, s("Kick")), false},
        {"sampler without pad", act(Op::sampler, none), false},
        {"syncIncoming with side", act(Op::syncIncoming), false},
        {"cancelTransition", act(Op::cancelTransition, none), true},
        {"transition without side", act(Op::transition, none, {8}), false},
        {"transition to A", act(Op::transition, A, {8}), true},
        {"selectFXPreset dub", act(Op::selectFXPreset, A, {}, s("dub")), true},
        {"selectFXPreset Dub", act(Op::selectFXPreset, A, {}, s("Dub")), false},
        {"mixerMode STEMS", act(Op::mixerMode, A, {}, s("STEMS")), true},
        {"prepareStems fast", act(Op::prepareStems, A, {}, s("fast")), false},
        {"colorHotCue 16777215", act(Op::colorHotCue, A, {0}, s("16777215")), true},
        {"colorHotCue +255", act(Op::colorHotCue, A, {0}, s("+255")), true},
        {"colorHotCue -0", act(Op::colorHotCue, A, {0}, s("-0")), true},
        {"colorHotCue without text", act(Op::colorHotCue, A, {0}), true},
        {"colorHotCue 16777216", act(Op::colorHotCue, A, {0}, s("16777216")), false},
        {"colorHotCue -1", act(Op::colorHotCue, A, {0}, s("-1")), false},
        {"colorHotCue 0x10", act(Op::colorHotCue, A, {0}, s("0x10")), false},
        {"colorHotCue empty", act(Op::colorHotCue, A, {0}, s("")), false},
        {"colorHotCue sign only", act(Op::colorHotCue, A, {0}, s("+")), false},
        {"colorHotCue blank", act(Op::colorHotCue, A, {0}, s(" 255")), false},
        {"colorHotCue overflow", act(Op::colorHotCue, A, {0}, s("99999999999999999999999")), false},
        {"colorMemoryCue with colour", act(Op::colorMemoryCue, A, {}, s("255"), true), true},
        {"nameHotCue any name", act(Op::nameHotCue, A, {3}, s("Drop")), true},
        {"setMixMark intro", act(Op::setMixMark, A, {}, s("intro")), true},
        {"setMixMark outro 12", act(Op::setMixMark, A, {12}, s("outro")), true},
        {"setMixMark two values", act(Op::setMixMark, A, {1, 2}, s("intro")), false},
        {"setMixMark other text", act(Op::setMixMark, A, {}, s("middle")), false},
        {"clearMixMark with value", act(Op::clearMixMark, A, {1}, s("intro")), false},
        {"nudgeMixMark 64", act(Op::nudgeMixMark, A, {64}, s("outro")), true},
        {"five values", act(Op::load, A, {1, 2, 3, 4, 5}, std::nullopt, true), false},
        {"four values", act(Op::load, A, {1, 2, 3, 4}, std::nullopt, true), true},
        {"NaN value", act(Op::load, A, {kNaN}, std::nullopt, true), false},
        {"infinite value", act(Op::load, A, {kInf}, std::nullopt, true), false},
        {"text of 81 characters", act(Op::nameHotCue, A, {0}, QString(81, u'x')), false},
        {"text of 80 characters", act(Op::nameHotCue, A, {0}, QString(80, u'x')), true},
        // 80 letters with combining accents: 160 UTF-16 units, 80 characters.
        {"80 combined characters", act(Op::nameHotCue, A, {0}, s("e\xCC\x81").repeated(80)), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.action.isValid(), c.valid) << c.what;
}

TEST(B2BAction, OperationsNamingAnItemNeedItsIdentifier) {
    for (Op op : {Op::load, Op::recallLoop, Op::forgetLoop, Op::nameLoop, Op::toggleSavedLoop, Op::removeMemoryCue,
                  Op::callMemoryCueID, Op::colorMemoryCue}) {
        EXPECT_FALSE(act(op).isValid()) << qPrintable(op.name());
        EXPECT_TRUE(act(op, A, {}, std::nullopt, true).isValid()) << qPrintable(op.name());
    }
}

TEST(B2BAction, NamesListAndParseInDeclarationOrder) {
    ASSERT_EQ(Op::allCases().size(), 83u);
    ASSERT_EQ(P::allCases().size(), 32u);
    for (size_t i = 0; i < Op::allCases().size(); ++i) {
        const Op op = Op::allCases()[i];
        EXPECT_EQ(int(Op::Value(op)), int(i));
        EXPECT_EQ(Op::fromName(op.name()), op);
    }
    for (P p : P::allCases())
        EXPECT_EQ(P::fromName(p.name()), p);
    EXPECT_EQ(Op::allCases().back().name(), QStringLiteral("adoptMixMarks"));
    EXPECT_EQ(P::allCases()[26].name(), QStringLiteral("crossfader"));
    EXPECT_FALSE(Op::fromName(u"Play"));
    EXPECT_FALSE(P::fromName(u"invalid"));
    EXPECT_EQ(P(P::autoLoopBeats).isMixer(), false);
    EXPECT_EQ(P(P::crossfader).isMixer(), true);
}

TEST(B2BAction, ParameterKeyContinuousAndRelease) {
    EXPECT_EQ(act(Op::set, A).parameterKey(), QStringLiteral("A.invalid"));
    EXPECT_EQ(set(P::volume, 1, A).parameterKey(), QStringLiteral("A.volume"));
    EXPECT_EQ(set(P::quantize, 1).parameterKey(), QStringLiteral("mix.quantize"));
    EXPECT_EQ(act(Op::sampler, none).parameterKey(), QStringLiteral("mix.transport"));
    EXPECT_EQ(act(Op::hotCue, QStringLiteral("B"), {1}).parameterKey(), QStringLiteral("B.transport"));

    for (Op op : Op::allCases()) {
        const bool continuous = op == Op::set || op == Op::scratch || op == Op::jog || op == Op::bend || op == Op::nudge;
        EXPECT_EQ(act(op).isContinuous(), continuous) << qPrintable(op.name());
    }

    const std::pair<B2BAction, bool> releases[] = {
        {act(Op::bend, A, {0}), true},        {act(Op::bend, A), true},
        {act(Op::bend, A, {-0.0}), true},     {act(Op::bend, A, {0.1}), false},
        {act(Op::beatFX, A, {1, 4}), true},   {[] { auto a = act(Op::beatFX, A, {1, 4}); a.flag = true; return a; }(), false},
        {act(Op::endScratch), true},          {act(Op::cueRelease), true},
        {act(Op::cancelCue), true},           {act(Op::endRoll), true},
        {act(Op::cuePress), false},           {act(Op::scratch, A, {1}), false},
    };
    for (const auto& [action, release] : releases)
        EXPECT_EQ(action.isRelease(), release) << qPrintable(action.operation.name());
}

TEST(B2BAction, ParameterTables) {
    std::map<QString, double> deck, mixer;
    for (P p : P::allCases())
        (p.isMixer() ? mixer : deck)[p.name()] = p.accepts(0) ? 0 : 1;
    EXPECT_TRUE(P::tableIsValid(deck, false));
    EXPECT_TRUE(P::tableIsValid(mixer, true));
    EXPECT_FALSE(P::tableIsValid(deck, true));

    auto short_ = deck;
    short_.erase(QStringLiteral("pitch"));
    EXPECT_FALSE(P::tableIsValid(short_, false));
    auto foreign = short_;
    foreign[QStringLiteral("crossfader")] = 0;
    EXPECT_FALSE(P::tableIsValid(foreign, false));
    auto unknown = short_;
    unknown[QStringLiteral("Pitch")] = 0;
    EXPECT_FALSE(P::tableIsValid(unknown, false));
    auto half = mixer;
    half[QStringLiteral("quantize")] = 0.5;
    EXPECT_FALSE(P::tableIsValid(half, true));
    auto notANumber = mixer;
    notANumber[QStringLiteral("masterVolume")] = kNaN;
    EXPECT_FALSE(P::tableIsValid(notANumber, true));
}

TEST(B2BAction, JsonForm) {
    B2BAction full = set(P::volume, 0.25, A);
    full.flag = true;
    full.identifier = someID;
    full.text = QStringLiteral("x");
    const QJsonValue written = full.toJson();
    EXPECT_EQ(test::jsonText(written),
              QStringLiteral(R"({"flag":true,"identifier":"6F0C1A52-3B1E-4D8E-9A77-2C4D5E6F7A8B","operation":"set",)"
                             R"("parameter":"volume","side":"A","text":"x","values":[0.25]})"));
    EXPECT_EQ(B2BAction::fromJson(written), full);

    // Optionals may be missing; UUIDs read in either case; other keys are ignored.
    const auto minimal = decode<B2BAction>(test::json(R"({"operation":"play","values":[],"flag":false,"extra":1})"));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal, act(Op::play, none));
    EXPECT_FALSE(minimal->toJson().toObject().contains(QStringLiteral("side")));
    const auto lower = decode<B2BAction>(
        test::json(R"({"operation":"load","values":[],"flag":false,"identifier":"6f0c1a52-3b1e-4d8e-9a77-2c4d5e6f7a8b"})"));
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->identifier, someID);

    for (const char* bad : {R"({"operation":"fly","values":[],"flag":false})",
                            R"({"operation":"set","parameter":"gain","values":[1],"flag":false})",
                            R"({"operation":"play","values":[]})", R"({"operation":"play","flag":false})",
                            R"({"values":[],"flag":false})", R"({"operation":"play","values":[true],"flag":false})"})
        EXPECT_FALSE(decode<B2BAction>(test::json(bad))) << bad;

    // A value that is not finite is kept so the message writer can refuse it.
    EXPECT_TRUE(b2bcoding::containsNonFinite(act(Op::seek, A, {kNaN}).toJson()));
}
