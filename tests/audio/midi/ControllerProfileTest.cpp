#include "audio/midi/ControllerProfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

// A valid profile document with the given id and name; `extra` members are merged in.
QByteArray profileJson(const QString& id, const QString& name, const QJsonObject& extra = {}) {
    QJsonObject o{{"id", id}, {"name", name}, {"vendor", "Maker"}, {"match", QJsonArray{"one"}}, {"controls", QJsonArray{}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson();
}

void writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(folder);
    QFile f(folder + u'/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ControllerProfileTest, LoadAllPrefersTheUsersProfilesAndNamesRefusedFiles) {
    const QString user = test::tempRoot() + QStringLiteral("/Controller");
    const QString builtIn = test::tempRoot() + QStringLiteral("/BuiltIn");
    writeFile(user, "b.json", profileJson("x", "Maker Two"));
    writeFile(user, "a.json",
              profileJson("x", "Maker One",
                          {{"audio", QJsonObject{{"deviceNames", QJsonArray{"one"}}, {"master", QJsonArray{1, 2}},
                                                 {"headphones", QJsonArray{3, 4}}}}}));
    writeFile(user, "C.JSON", profileJson("upper", "Upper Case"));
    writeFile(user, "c.json", R"({"id":"y"})");
    writeFile(user, "d.json", "not json");
    writeFile(user, "e.json", "");
    writeFile(user, "f.json", profileJson("bad", "Bad", {{"screens", -1}}));
    writeFile(user, "g.json", QByteArray(1 << 20, ' ') + "x");
    writeFile(user, "h.json.bak", "ignored");
    writeFile(user, "notes.txt", "ignored");
    writeFile(builtIn, "one.json", profileJson("x", "Built In"));
    writeFile(builtIn, "two.json", profileJson("own", "Built In Own"));
    writeFile(builtIn, "zz.json", "broken built-in");

    const auto loaded = ControllerProfile::loadAll(user, builtIn);
    QStringList names;
    for (const auto& p : loaded.profiles)
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Upper Case", "Maker One", "Built In Own"}));
    ASSERT_TRUE(loaded.profiles[1].audio);
    EXPECT_EQ(loaded.profiles[1].audio->headphones, (std::vector<int>{3, 4}));
    EXPECT_EQ(loaded.problems, (QStringList{"c.json", "d.json", "e.json", "f.json", "g.json"}));

    const auto noUser = ControllerProfile::loadAll(user + QStringLiteral("/missing"), builtIn);
    EXPECT_EQ(noUser.profiles.size(), 2u);
    EXPECT_TRUE(noUser.problems.isEmpty());
}

TEST(ControllerProfileTest, BuiltInProfilesAreAcceptedAndMatchTheirDevices) {
    const auto loaded = ControllerProfile::loadFolder(test::sourcePath(QStringLiteral("resources/Controller")));
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join(u' ').toStdString();
    ASSERT_EQ(loaded.profiles.size(), 2u);
    for (const auto& p : loaded.profiles)
        EXPECT_EQ(ControllerProfile::matching(p.match.first(), loaded.profiles)->id, p.id);
}

TEST(ControllerProfileTest, ValidationProblemsInTheirOrder) {
    const auto input = [](const char* label, int kind, int channel, int number, const char* encoding,
                          QJsonObject extra = {}) {
        QJsonObject o{{"label", label}, {"kind", kind}, {"channel", channel}, {"number", number},
                      {"encoding", encoding}, {"controls", QJsonArray{"playA"}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
    const auto light = [](const char* label, int kind, int number) {
        return QJsonObject{{"label", label}, {"control", "playA"}, {"kind", kind}, {"channel", 0}, {"number", number}};
    };
    const auto audio = [](QJsonArray master, QJsonArray phones) {
        return QJsonObject{{"deviceNames", QJsonArray{"x"}}, {"master", master}, {"headphones", phones}};
    };
    const auto layer = [](int channel, std::optional<int> number, const char* side, int level) {
        QJsonObject o{{"kind", 144}, {"channel", channel}, {"side", side}, {"layer", level}};
        if (number)
            o.insert("number", *number);
        return o;
    };
    const struct {
        const char* what;
        QJsonObject extra;
        QStringList problems;
    } cases[] = {
        {"blank id passes", {{"id", " "}}, {}},
        {"blank match", {{"match", QJsonArray{" \t"}}}, {"Kennung, Name oder Geräteerkennung fehlt"}},
        {"empty match", {{"match", QJsonArray{}}}, {"Kennung, Name oder Geräteerkennung fehlt"}},
        {"14-bit low half collides",
         {{"controls", QJsonArray{input("Fader", 176, 0, 7, "absolute14"), input("Knob", 176, 0, 39, "absolute7")}}},
         {"Doppelte oder ungültige Adresse: Knob"}},
        {"14-bit low half above 127", {{"controls", QJsonArray{input("High", 176, 0, 100, "absolute14")}}},
         {"Doppelte oder ungültige Adresse: High"}},
        {"14-bit low half equals high", {{"controls", QJsonArray{input("Same", 176, 0, 5, "absolute14", {{"lsb", 5}})}}},
         {"Doppelte oder ungültige Adresse: Same"}},
        {"two pitch bends on one channel",
         {{"controls", QJsonArray{input("P1", 224, 3, 1, "pitchBend14"), input("P2", 224, 3, 9, "pitchBend14")}}},
         {"Doppelte oder ungültige Adresse: P2"}},
        {"button on pitch bend passes", {{"controls", QJsonArray{input("B", 224, 0, 0, "button")}}}, {}},
        {"relative on a note",
         {{"controls", QJsonArray{input("R", 144, 0, 0, "relativeTwos")}}}, {"Ungültige Eingabe: R"}},
        {"light-only control", {{"controls", QJsonArray{input("L", 144, 0, 0, "button", {{"controls", QJsonArray{"levelA"}}})}}},
         {"Ungültige Eingabe: L"}},
        {"everything wrong with one input",
         {{"controls", QJsonArray{input("K", 144, 0, 1, "button"),
                                  input("K2", 200, 0, 1, "button", {{"controls", QJsonArray{}}, {"scale", 0}})}}},
         {"Ungültige Eingabe: K2", "Ungültige Schrittweite: K2"}},
        {"lights share an address",
         {{"outputs", QJsonArray{light("L1", 144, 3), light("L2", 144, 3)}}}, {"Ungültige Anzeige: L2"}},
        {"an invalid light keeps no address",
         {{"outputs", QJsonArray{light("L1", 224, 3), light("L2", 144, 3)}}}, {"Ungültige Anzeige: L1"}},
        {"upper-case side",
         {{"fxSelect", QJsonArray{QJsonObject{{"kind", 144}, {"channel", 0}, {"number", 1}, {"value", 1}, {"side", "A"}, {"on", true}}}}},
         {"Ungültige Effektwahl"}},
        {"layers by channel and by number", {{"deckLayers", QJsonArray{layer(2, {}, "a", 3), layer(2, 5, "b", 4)}}}, {}},
        {"layer key repeats", {{"deckLayers", QJsonArray{layer(2, 5, "a", 3), layer(2, 5, "b", 4)}}}, {"Ungültige Deck-Ebene"}},
        {"screens -1", {{"screens", -1}}, {"Ungültige Bildschirmzahl"}},
        {"screens 0", {{"screens", 0}}, {}},
        {"decks 1", {{"hardwareDecks", 1}}, {"Ungültige Deckzahl"}},
        {"decks 5", {{"hardwareDecks", 5}}, {"Ungültige Deckzahl"}},
        {"audio pairs", {{"audio", audio({1, 2}, {3, 4})}}, {}},
        {"audio overlap", {{"audio", audio({1, 2}, {2, 3})}}, {"Ungültige Audio-Belegung"}},
        {"audio top pair", {{"audio", audio({63, 64}, {1, 2})}}, {}},
        {"audio past 64", {{"audio", audio({65, 66}, {1, 2})}}, {"Ungültige Audio-Belegung"}},
        {"keep-alive", {{"heartbeat", QJsonObject{{"bytes", QJsonArray{240, 0, 247}}, {"intervalMilliseconds", 99}}}},
         {"Ungültige Verbindungspflege"}},
    };
    for (const auto& c : cases) {
        const auto profile = decodeDocument<ControllerProfile>(profileJson("id", "Name", c.extra));
        ASSERT_TRUE(profile.has_value()) << c.what;
        EXPECT_EQ(profile->validationProblems(), c.problems) << c.what;
    }
}

TEST(ControllerProfileTest, CarriedFieldsOfTheWrongTypeRefuseTheDocument) {
    for (const auto& [key, value] : {std::pair{"hardwareDecks", QJsonValue(2.5)}, {"screens", QJsonValue("2")},
                                     {"jogLights", QJsonValue(1)}, {"summary", QJsonValue(3)},
                                     {"setupHints", QJsonValue(QJsonArray{1})}})
        EXPECT_FALSE(decodeDocument<ControllerProfile>(profileJson("id", "Name", {{key, value}})).has_value()) << key;
    EXPECT_TRUE(decodeDocument<ControllerProfile>(profileJson("id", "Name", {{"hardwareDecks", QJsonValue::Null}})).has_value());
}

TEST(ControllerProfileTest, DecodesEveryPartAndRefusesUnknownEncodingsAndControls) {
    const QByteArray json = R"({"id":"maker.four","name":"Maker Four","vendor":"Maker","match":["four"],
        "controls":[{"label":"Fader","kind":176,"channel":0,"number":19,"encoding":"absolute14","lsb":51,"controls":["volumeA"]},
                    {"label":"Jog","kind":176,"channel":0,"number":33,"encoding":"relativeAuto","controls":["jogA"],"scale":0.5,"invert":true}],
        "fxSelect":[{"kind":144,"channel":4,"number":16,"value":127,"side":"A","on":true}],
        "deckLayers":[{"kind":144,"channel":2,"side":"b","layer":4}],
        "outputs":[{"label":"Play","control":"playA","kind":144,"channel":0,"number":11,"off":1}],
        "setup":[{"kind":176,"channel":0,"number":100,"value":0,"follows":"jogVinyl"}],
        "heartbeat":{"bytes":[240,0,64,247],"intervalMilliseconds":250},
        "verified":false,"screens":2,"setupHints":["Plug it in."]})";
    const auto p = decodeDocument<ControllerProfile>(json);
    ASSERT_TRUE(p) << p.error().description().toStdString();
    ASSERT_EQ(p->controls.size(), 2u);
    EXPECT_EQ(p->controls[0].encoding, MIDIEncoding::absolute14);
    EXPECT_EQ(p->controls[0].lowHalfNumber(), 51);
    EXPECT_EQ(p->controls[1].controls, std::vector<DJControl>{DJControl::jogA});
    EXPECT_EQ(p->fxSelect->front().side, QStringLiteral("A"));
    EXPECT_FALSE(p->deckLayers->front().number);
    EXPECT_EQ(p->outputs->front().onValue(), 127);
    EXPECT_EQ(p->outputs->front().offValue(), 1);
    EXPECT_TRUE(p->setup->front().follows);
    EXPECT_TRUE(p->heartbeat->isValid());
    // What nothing here reads travels along unchanged.
    const auto again = decode<ControllerProfile>(p->toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *p);

    QByteArray bad = json;
    bad.replace("relativeAuto", "relativeWobbly");
    EXPECT_FALSE(decodeDocument<ControllerProfile>(bad));
    bad = json;
    bad.replace("\"jogA\"", "\"jogC\"");
    EXPECT_FALSE(decodeDocument<ControllerProfile>(bad));
    bad = json;
    bad.replace("\"number\":33", "\"number\":300");
    EXPECT_FALSE(decodeDocument<ControllerProfile>(bad));
}

TEST(ControllerProfileTest, HeartbeatValidity) {
    const struct {
        std::vector<std::uint8_t> bytes;
        int interval;
        bool valid;
    } cases[] = {
        {{0xF0, 0x00, 0xF7}, 100, true},        {{0xF0, 0x00, 0xF7}, 60000, true},
        {{0xF0, 0x00, 0xF7}, 99, false},        {{0xF0, 0x00, 0xF7}, 60001, false},
        {{0xF0, 0xF7}, 1000, false},            {{0xF0, 0x80, 0xF7}, 1000, false},
        {{0x90, 0x00, 0xF7}, 1000, false},      {std::vector<std::uint8_t>(257, 0x01), 1000, false},
    };
    for (auto c : cases) {
        if (c.bytes.size() > 3) {
            c.bytes.front() = 0xF0;
            c.bytes.back() = 0xF7;
        }
        EXPECT_EQ(ProfileHeartbeat::isValid(c.bytes, c.interval), c.valid) << c.bytes.size() << " " << c.interval;
    }
}

}  // namespace
}  // namespace marovelle
