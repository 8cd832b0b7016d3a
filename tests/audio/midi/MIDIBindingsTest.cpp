#include "audio/midi/MIDILearn.h"
#include "audio/midi/MIDIMappingStore.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "audio/midi/RouterFixtures.h"
#include "library/settings/StoredValue.h"

namespace marovelle {
namespace {

using enum DJControl;
using test::control;
using Kind = MIDIBinding::Kind;

class MIDIMappingStoreTest : public ::testing::Test {
protected:
    void SetUp() override { stored::userDefaults().clear(); }
    void TearDown() override { stored::userDefaults().clear(); }
    QSettings settings = stored::userDefaults();
    void put(const QString& key, const char* json) { settings.setValue(key, QByteArray(json)); }
    QJsonObject document() { return QJsonDocument::fromJson(settings.value(QStringLiteral("midiDeviceMappings")).toByteArray()).object(); }
};

TEST_F(MIDIMappingStoreTest, OlderBindingsGoToTheFirstDeviceWithoutItsOwn) {
    put(QStringLiteral("midiMappings"), R"({"playA":{"kind":"note","channel":0,"number":11}})");
    const auto x = MIDIMappingStore::loadMappings(QStringLiteral("X"), settings);
    EXPECT_EQ(x, (MIDIBindings{{playA, {Kind::note, 0, 11}}}));
    EXPECT_EQ(settings.value(QStringLiteral("midiLegacyMappingsOwner")).toString(), QStringLiteral("X"));
    EXPECT_TRUE(document().contains(QStringLiteral("X")));
    EXPECT_TRUE(MIDIMappingStore::loadMappings(QStringLiteral("Y"), settings).empty());

    // An entry of its own, even empty, prevents the take-over for that device.
    stored::userDefaults().clear();
    put(QStringLiteral("midiMappings"), R"({"playA":{"kind":"note","channel":0,"number":11}})");
    MIDIMappingStore::writeDevice(QStringLiteral("Z"), {}, settings);
    EXPECT_TRUE(MIDIMappingStore::loadMappings(QStringLiteral("Z"), settings).empty());
    EXPECT_FALSE(settings.contains(QStringLiteral("midiLegacyMappingsOwner")));
}

TEST_F(MIDIMappingStoreTest, ABrokenBindingCostsOnlyItselfAndSavingKeepsOtherDevices) {
    put(QStringLiteral("midiDeviceMappings"), R"({
        "X":{"playA":{"kind":"cc","channel":16,"number":1},"cueA":{"kind":"note","channel":15,"number":127},
             "loadedA":{"kind":"note","channel":0,"number":1},"playC":{"kind":"note","channel":0,"number":2},
             "syncA":{"kind":"pad","channel":0,"number":3},"syncB":{"kind":"note","channel":0,"number":300}},
        "Y":{"volumeA":{"kind":"cc","channel":0,"number":7},"volumeB":{"kind":"cc","channel":-1,"number":7}},
        "W":"not an object"})");
    EXPECT_EQ(MIDIMappingStore::loadMappings(QStringLiteral("X"), settings), (MIDIBindings{{cueA, {Kind::note, 15, 127}}}));
    EXPECT_EQ(MIDIMappingStore::loadMappings(QStringLiteral("Y"), settings), (MIDIBindings{{volumeA, {Kind::cc, 0, 7}}}));

    MIDIMappingStore::writeDevice(QStringLiteral("X"), {{playB, {Kind::note, 1, 2}}}, settings);
    const QJsonObject doc = document();
    EXPECT_EQ(doc.value(QStringLiteral("X")).toObject().keys(), QStringList{QStringLiteral("playB")});
    EXPECT_EQ(doc.value(QStringLiteral("Y")).toObject().size(), 2) << "the other device's entry, broken binding and all";
    EXPECT_EQ(doc.value(QStringLiteral("W")).toString(), QStringLiteral("not an object"));

    put(QStringLiteral("midiDeviceMappings"), "not json");
    EXPECT_TRUE(MIDIMappingStore::loadMappings(QStringLiteral("X"), settings).empty());
    MIDIMappingStore::writeDevice(QStringLiteral("X"), {}, settings);
    EXPECT_EQ(settings.value(QStringLiteral("unlesbar-midiDeviceMappings")).toByteArray(), QByteArray("not json"));
}

TEST(MIDIBindingTest, JsonAndLabel) {
    const auto b = MIDIBinding::fromJson(QJsonObject{{"kind", "cc"}, {"channel", 9}, {"number", 7}});
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, (MIDIBinding{Kind::cc, 9, 7}));
    EXPECT_EQ(b->toJson(), QJsonValue(QJsonObject{{"kind", "cc"}, {"channel", 9}, {"number", 7}}));
    EXPECT_EQ(b->label(), QStringLiteral("CC 7 · Kanal 10"));
    EXPECT_EQ((MIDIBinding{Kind::note, 0, 36}).label(), QStringLiteral("Note 36 · Kanal 1"));
    EXPECT_FALSE(MIDIBinding::fromJson(QJsonObject{{"kind", "cc"}, {"channel", 9}}));
}

TEST(MIDILearnTest, WhichMessageMayBecomeABinding) {
    auto fader = control(0xB0, 0, 0x10, MIDIEncoding::absolute7, {volumeA});
    auto wheel = control(0xB0, 0, 0x11, MIDIEncoding::relativeTwos, {jogA});
    auto wide = control(0xB0, 0, 0x07, MIDIEncoding::absolute14, {volumeB});
    const auto profile = std::optional(test::profile({fader, wheel, wide}));
    const struct {
        const char* what;
        std::uint8_t status, data1, data2;
        DJControl learning;
        bool withProfile;
        std::optional<MIDIBinding> binding;
    } cases[] = {
        {"note-on velocity 0", 0x90, 1, 0, playA, false, std::nullopt},
        {"note-off", 0x80, 1, 64, playA, false, std::nullopt},
        {"pitch bend", 0xE0, 1, 64, playA, false, std::nullopt},
        {"cc with value 0 for a button", 0xB2, 5, 0, playA, false, MIDIBinding{Kind::cc, 2, 5}},
        {"a note for a fader", 0x90, 1, 100, volumeA, true, std::nullopt},
        {"a cc for a fader", 0xB0, 0x30, 100, volumeA, true, MIDIBinding{Kind::cc, 0, 0x30}},
        {"an absolute fader for the jog", 0xB0, 0x10, 1, jogA, true, std::nullopt},
        {"a relative wheel for the jog", 0xB0, 0x11, 1, jogA, true, MIDIBinding{Kind::cc, 0, 0x11}},
        {"the low half of a 14-bit fader", 0xB0, 39, 5, playA, true, std::nullopt},
        {"a note for the browser wheel", 0x90, 3, 127, browseScroll, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MIDILearn::learnBinding(c.status, c.data1, c.data2, c.learning, c.withProfile ? profile : std::nullopt),
                  c.binding)
            << c.what;
    EXPECT_EQ(MIDILearn::learnableControls().size(), 152u);
}

TEST(MIDILearnTest, BindingsAreLaidOverTheProfile) {
    auto cues = control(0x90, 0, 0x0C, MIDIEncoding::button, {cueA, cueB});
    cues.parameter = 2;
    auto plays = control(0x90, 0, 0x0B, MIDIEncoding::button, {playA, playB});
    auto onlyB = control(0x90, 1, 0x0B, MIDIEncoding::button, {playB});
    auto p = test::profile({cues, plays, onlyB});
    p.deckLayers = {{0x90, 2, std::nullopt, QStringLiteral("a"), 3}, {0x90, 3, std::nullopt, QStringLiteral("a"), 3}};
    p.fxSelect = {{0x90, 0, 0x20, 127, QStringLiteral("a"), true}};
    const auto merged = MIDILearn::mergeBindings(p, {{cueA, {Kind::note, 0, 0x0C}},
                                                     {playB, {Kind::note, 0, 0x40}},
                                                     {crossfader, {Kind::note, 2, 0x01}},
                                                     {loadA, {Kind::note, 0, 0x20}}});
    ASSERT_TRUE(merged);
    std::vector<std::vector<DJControl>> controls;
    for (const auto& c : merged->controls)
        controls.push_back(c.controls);
    EXPECT_EQ(controls, (std::vector<std::vector<DJControl>>{{playA}, {crossfader}, {cueA}, {loadA}, {playB}}));
    EXPECT_EQ(merged->controls[2].parameter, 2) << "copied from the shared entry";
    EXPECT_EQ(merged->controls[4].encoding, MIDIEncoding::button);
    EXPECT_EQ(merged->deckLayers->size(), 1u);
    EXPECT_TRUE(merged->fxSelect->empty());
    EXPECT_EQ(merged->id, p.id);

    const auto learned = MIDILearn::mergeBindings(std::nullopt, {{volumeA, {Kind::cc, 0, 7}}, {jogA, {Kind::cc, 0, 16}}});
    ASSERT_TRUE(learned);
    EXPECT_EQ(learned->id, QStringLiteral("learned"));
    ASSERT_EQ(learned->controls.size(), 2u);
    EXPECT_EQ(learned->controls[0].encoding, MIDIEncoding::relativeAuto);
    EXPECT_EQ(learned->controls[1].encoding, MIDIEncoding::absolute7);
    EXPECT_FALSE(MIDILearn::mergeBindings(std::nullopt, {}));
}

}  // namespace
}  // namespace marovelle
