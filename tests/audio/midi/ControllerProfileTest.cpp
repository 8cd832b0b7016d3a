#include "audio/midi/ControllerProfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

TEST(ControllerProfileTest, LoadAllTakesTheFirstOfAnIdAndReportsBadFiles) {
    const QString folder = test::tempRoot() + QStringLiteral("/Controller");
    QDir().mkpath(folder);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("a.json"),
          R"({"id":"x","name":"Maker One","vendor":"Maker","match":["one"],"controls":[],"audio":{"deviceNames":["one"],"master":[1,2],"headphones":[3,4]}})");
    write(QStringLiteral("b.json"), R"({"id":"x","name":"Maker Two","vendor":"Maker","match":[],"controls":[]})");
    write(QStringLiteral("c.json"), R"({"id":"y"})");
    write(QStringLiteral("d.json"), "not json");
    write(QStringLiteral("notes.txt"), "ignored");

    const auto loaded = ControllerProfile::loadAll(folder);
    ASSERT_EQ(loaded.profiles.size(), 1u);
    EXPECT_EQ(loaded.profiles[0].name, QStringLiteral("Maker One"));
    ASSERT_TRUE(loaded.profiles[0].audio);
    EXPECT_EQ(loaded.profiles[0].audio->headphones, (std::vector<int>{3, 4}));
    EXPECT_EQ(loaded.problems.size(), 2);
    EXPECT_TRUE(loaded.problems[0].contains(QStringLiteral("c.json"))) << loaded.problems[0].toStdString();
    EXPECT_TRUE(ControllerProfile::loadAll(folder + QStringLiteral("/missing")).profiles.empty());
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
        "verified":false,"screens":{"kept":[1,2]}})";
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
