#include "audio/midi/DJControl.h"

#include <gtest/gtest.h>

#include "text/TextLookup.h"

namespace marovelle {
namespace {

using enum DJControl;

TEST(DJControlTest, RawValuesAreTheExactCaseNames) {
    EXPECT_EQ(djcontrol::allCases.size(), 158u);
    EXPECT_EQ(djcontrol::allCases.front(), playA);
    EXPECT_EQ(djcontrol::allCases.back(), rollB);
    for (DJControl c : djcontrol::allCases)
        EXPECT_EQ(djcontrol::fromRawValue(djcontrol::rawValue(c)), c);
    for (const char* bad : {"playa", "PlayA", "", "hotCue9A", " playA"})
        EXPECT_FALSE(djcontrol::fromRawValue(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(djcontrol::fromRawValue(u"hotCue8B"), hotCue8B);
}

TEST(DJControlTest, AttributesFollowTheCase) {
    const struct {
        DJControl control;
        std::optional<Side> side;
        djcontrol::Kind kind;
    } cases[] = {
        {transitionToA, std::nullopt, djcontrol::Kind::button}, {transitionToB, std::nullopt, djcontrol::Kind::button},
        {loadA, Side::a, djcontrol::Kind::button},              {stemAcapellaB, Side::b, djcontrol::Kind::button},
        {sampler3, std::nullopt, djcontrol::Kind::button},      {echoFeedbackA, Side::a, djcontrol::Kind::absolute},
        {echoToggleA, Side::a, djcontrol::Kind::button},        {echoBeatUpA, Side::a, djcontrol::Kind::button},
        {jogTouchA, Side::a, djcontrol::Kind::button},          {jogA, Side::a, djcontrol::Kind::relative},
        {crossfader, std::nullopt, djcontrol::Kind::absolute},  {reverbB, Side::b, djcontrol::Kind::absolute},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(djcontrol::side(c.control), c.side) << djcontrol::rawName(c.control);
        EXPECT_EQ(djcontrol::defaultKind(c.control), c.kind) << djcontrol::rawName(c.control);
    }
    int absolute = 0, momentary = 0;
    for (DJControl c : djcontrol::allCases) {
        absolute += djcontrol::defaultKind(c) == djcontrol::Kind::absolute;
        momentary += djcontrol::isMomentary(c);
    }
    EXPECT_EQ(absolute, 27);
    EXPECT_EQ(momentary, 10);
}

TEST(DJControlTest, Labels) {
    EXPECT_EQ(djcontrol::label(sampler1), localizedText(QStringLiteral("Sampler-Pad {0}"), {QStringLiteral("1")}));
    EXPECT_EQ(djcontrol::label(sampler8), localizedText(QStringLiteral("Sampler-Pad {0}"), {QStringLiteral("8")}));
    EXPECT_EQ(djcontrol::label(hotCue7B), QStringLiteral("Hot Cue 7"));
    EXPECT_EQ(djcontrol::label(hotCueClearA), localizedText(QStringLiteral("Hot Cue löschen")));
    EXPECT_EQ(djcontrol::label(playB), QStringLiteral("Play/Pause"));
    for (DJControl c : djcontrol::allCases)
        EXPECT_FALSE(djcontrol::label(c).isEmpty()) << djcontrol::rawName(c);
}

}  // namespace
}  // namespace marovelle
