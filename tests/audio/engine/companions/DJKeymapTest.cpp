#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

#include "audio/engine/companions/DJKeyboardHolds.h"
#include "audio/engine/companions/DJKeymap.h"
#include "text/TextLookup.h"

namespace marovelle {
namespace {

using A = DJKeyboardAction;
using Kind = DJKeyboardAction::Kind;
constexpr std::uint32_t shift = DJKeyboardBinding::shift;
constexpr std::uint32_t option = DJKeyboardBinding::option;
constexpr std::uint32_t command = DJKeyboardBinding::command;
constexpr std::uint32_t control = DJKeyboardBinding::control;

class DJKeymapTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat};

    static const DJKeyboardBinding& bySlot(const DJKeymap& map, const QString& slot) {
        for (const DJKeyboardBinding& b : map.bindings())
            if (b.slot == slot)
                return b;
        static DJKeyboardBinding none;
        ADD_FAILURE() << slot.toStdString();
        return none;
    }
};

TEST(DJKeyboardActionTest, IdentifiersFollowCaseAndPayload) {
    const std::optional<Side> sel;
    const struct {
        A action;
        const char* id;
    } cases[] = {
        {A::onSide(Kind::play, sel), "play.selected"},
        {A::onSide(Kind::cue, Side::b), "cue.b"},
        {A::hotCue(Side::a, 3, true), "hotCue.a.3.clear"},
        {A::hotCue(sel, 0, false), "hotCue.selected.0"},
        {A::stepped(Kind::scaleLoop, 0.5), "loop.halve"},
        {A::stepped(Kind::scaleLoop, 1), "loop.double"},
        {A::stepped(Kind::beatJump, 0), "jump.forward"},
        {A::stepped(Kind::browse, -1), "browse.up"},
        {A::stepped(Kind::crossfader, -0.1), "crossfader.left"},
        {A::onSide(Kind::sync, Side::b, true), "sync.b.lock"},
        {A::onSide(Kind::memory, sel, true), "memory.selected.delete"},
        {A::memoryCall(sel, -1), "memoryCall.selected.back"},
        {A::memoryCall(Side::a, 0), "memoryCall.a.forward"},
        {A::onSide(Kind::beatFX, sel, true), "beatFX.selected.latch"},
        {A::stepped(Kind::beatFXStep, 0), "beatFX.step.up"},
        {A::stepped(Kind::beatFXKind, -2), "beatFX.kind.back"},
        {A::stepped(Kind::echoStep, -1), "echo.step.down"},
        {A::onSide(Kind::allFXOff, Side::a), "fxOff.a"},
        {A::plain(Kind::rememberTransition), "transition.remember"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.action.id(), QString::fromUtf8(c.id));
}

TEST_F(DJKeymapTest, BuiltInTableHasUniqueSlotsAndTheTwoSecondBindings) {
    const auto& table = DJKeymap::defaultBindings();
    ASSERT_EQ(table.size(), 80u);
    std::set<QString> seenSlots;
    for (const auto& b : table)
        EXPECT_TRUE(seenSlots.insert(b.slot).second) << b.slot.toStdString();
    EXPECT_EQ(table[1].slot, "tracklist#2");
    EXPECT_EQ(table[4].slot, "help#2");
    EXPECT_EQ(table[79].slot, "roll.selected");
    std::set<QString> fixed;
    for (const auto& b : table)
        if (DJKeymap::isFixed(b))
            fixed.insert(b.slot);
    EXPECT_EQ(fixed, (std::set<QString>{"tracklist#2", "search", "help#2", "waveform", "performance", "exit"}));
}

TEST_F(DJKeymapTest, AssignTakesTheChordFromItsHolderAndMatchingTheBuiltInClearsTheOverride) {
    DJKeymap map(settings);
    auto taken = map.assign("quantize", "h", 0);
    ASSERT_TRUE(taken.has_value());
    ASSERT_TRUE(taken->has_value());
    EXPECT_EQ((*taken)->slot, "headphones");
    EXPECT_EQ((*taken)->key, "h");
    EXPECT_EQ(bySlot(map, "quantize").key, "h");
    EXPECT_TRUE(bySlot(map, "quantize").isCustom);
    EXPECT_EQ(bySlot(map, "headphones").chordText(), "–");
    EXPECT_EQ(map.find("h", 0)->slot, "quantize");

    // Stored and read back by a new map.
    DJKeymap reread(settings);
    EXPECT_EQ(reread.bindings(), map.bindings());

    // Reset of one slot: "v" comes back and headphones keeps its empty chord.
    map.reset(QStringLiteral("quantize"));
    EXPECT_EQ(bySlot(map, "quantize").key, "v");
    EXPECT_FALSE(bySlot(map, "quantize").isCustom);
    EXPECT_EQ(bySlot(map, "headphones").key, "");

    // An upper-case key that equals the built-in chord removes the override.
    ASSERT_TRUE(map.assign("quantize", "x", option).has_value());
    ASSERT_TRUE(map.assign("quantize", "V", 0).has_value());
    EXPECT_FALSE(map.overrides().contains("quantize"));

    map.reset();
    EXPECT_FALSE(settings.contains("djKeymap"));
    EXPECT_EQ(map.bindings(), DJKeymap::defaultBindings());
}

TEST_F(DJKeymapTest, ResetOfASlotUnbindsWhoeverHoldsItsBuiltInChord) {
    DJKeymap map(settings);
    ASSERT_TRUE(map.assign("headphones", "v", 0).has_value());  // quantize loses "v"
    EXPECT_EQ(bySlot(map, "quantize").key, "");
    map.reset(QStringLiteral("quantize"));
    EXPECT_EQ(bySlot(map, "quantize").key, "v");
    EXPECT_EQ(bySlot(map, "headphones").key, "");
    EXPECT_TRUE(bySlot(map, "headphones").isCustom);
}

TEST_F(DJKeymapTest, AssignRefusals) {
    DJKeymap map(settings);
    const struct {
        const char* slot;
        const char* key;
        std::uint32_t modifiers;
        DJKeymap::AssignError error;
    } cases[] = {
        {"search", "q", 0, DJKeymap::AssignError::notEditable},
        {"exit", "q", 0, DJKeymap::AssignError::notEditable},
        {"tracklist#2", "q", 0, DJKeymap::AssignError::notEditable},
        {"help#2", "q", 0, DJKeymap::AssignError::notEditable},
        {"waveform", "q", 0, DJKeymap::AssignError::notEditable},
        {"performance", "q", 0, DJKeymap::AssignError::notEditable},
        {"nothing.here", "q", 0, DJKeymap::AssignError::notEditable},
        {"quantize", "escape", 0, DJKeymap::AssignError::reserved},
        {"quantize", "\t", 0, DJKeymap::AssignError::reserved},
        {"quantize", "", 0, DJKeymap::AssignError::reserved},
        {"quantize", "f1", 0, DJKeymap::AssignError::reserved},
        {"quantize", "q", command, DJKeymap::AssignError::reserved},
        {"quantize", "q", control | shift, DJKeymap::AssignError::reserved},
    };
    for (const auto& c : cases) {
        auto result = map.assign(c.slot, c.key, c.modifiers);
        ASSERT_FALSE(result.has_value()) << c.slot << " " << c.key;
        EXPECT_EQ(result.error(), c.error) << c.slot << " " << c.key;
    }
    EXPECT_TRUE(map.overrides().isEmpty());
    EXPECT_TRUE(map.assign("quantize", "space", option).has_value());

    map.unbind("exit");
    map.unbind("nothing.here");
    EXPECT_EQ(bySlot(map, "exit").key, "escape");
}

TEST_F(DJKeymapTest, UndecodableStoredMapIsDropped) {
    settings.setValue("djKeymap", QByteArray(R"({"quantize":{"key":"h","modifiers":0},"loop.a":{"key":"q"}})"));
    DJKeymap map(settings);
    EXPECT_TRUE(map.overrides().isEmpty());
    EXPECT_EQ(map.bindings(), DJKeymap::defaultBindings());
}

TEST_F(DJKeymapTest, UnknownSlotsStayStoredWithoutABinding) {
    settings.setValue("djKeymap", QByteArray(R"({"gone.slot":{"key":"h","modifiers":0}})"));
    DJKeymap map(settings);
    EXPECT_EQ(map.bindings(), DJKeymap::defaultBindings());
    map.unbind("loop.a");
    DJKeymap reread(settings);
    EXPECT_TRUE(reread.overrides().contains("gone.slot"));
    EXPECT_EQ(bySlot(reread, "loop.a").key, "");
}

TEST_F(DJKeymapTest, ChordTextsAndShortcutText) {
    DJKeymap map(settings);
    EXPECT_EQ(bySlot(map, "play.selected").chordText(), localizedText("Leertaste"));
    EXPECT_EQ(bySlot(map, "tracklist#2").chordText(), "⇧⌘B");
    EXPECT_EQ(bySlot(map, "performance").chordText(), "⌥⌘P");
    EXPECT_EQ(bySlot(map, "exit").chordText(), "esc");
    EXPECT_EQ(bySlot(map, "crossfader.left").chordText(), "⇧←");
    EXPECT_EQ(map.shortcutText(A::onSide(Kind::play, Side::a), " / "), "Z");
    EXPECT_EQ(map.shortcutText(A::plain(Kind::help), " / "), "? / ⇧⌘K");
    map.unbind("play.a");
    EXPECT_EQ(bySlot(map, "play.a").chordText(), "–");
    EXPECT_EQ(map.shortcutText(A::onSide(Kind::play, Side::a), " / "), std::nullopt);
}

TEST_F(DJKeymapTest, LookupAndKeyNames) {
    DJKeymap map(settings);
    EXPECT_EQ(map.find("?", shift)->slot, "help");
    EXPECT_EQ(map.find("g", option)->slot, "sync.selected.lock");
    EXPECT_EQ(map.find("g", control), nullptr);

    const struct {
        int key;
        const char* text;
        std::uint32_t scan;
        const char* name;
    } cases[] = {
        {Qt::Key_Enter, "\r", 0, "return"},   {Qt::Key_Space, " ", 0, "space"},
        {Qt::Key_Escape, "", 0, "escape"},    {Qt::Key_Down, "", 0, "down"},
        {Qt::Key_Question, "?", 0, "?"},      {Qt::Key_K, "K", 0, "k"},
        {Qt::Key_Exclam, "!", 10, "1"},       {Qt::Key_ParenRight, ")", 0, "0"},
        {Qt::Key_Underscore, "_", 0, "-"},    {Qt::Key_Comma, ",", 0, ","},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DJKeymap::keyName(c.key, QString::fromUtf8(c.text), c.scan), c.name) << c.name;
}

TEST(DJKeyboardHoldsTest, RepeatsAreRefusedAndOnlyHoldActionsRecorded) {
    DJKeyboardHolds holds;
    const A cue = A::onSide(Kind::cue, Side::a);
    EXPECT_TRUE(holds.press(cue, 7));
    EXPECT_FALSE(holds.press(cue, 7));
    EXPECT_TRUE(holds.press(A::onSide(Kind::beatFX, std::nullopt, true), 8));
    EXPECT_FALSE(holds.actions.contains(8));
    EXPECT_TRUE(holds.press(A::onSide(Kind::beatFX, std::nullopt), 9));
    EXPECT_EQ(holds.release(7), cue);
    EXPECT_EQ(holds.release(7), std::nullopt);
    EXPECT_TRUE(holds.press(cue, 7));
}

}  // namespace
}  // namespace marovelle
