#include <gtest/gtest.h>

#include <QJsonObject>

#include "library/model/Coding.h"
#include "library/model/DJMemory.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

using MemoryCue = DJMemory::MemoryCue;

DJMemory read(const char* json) {
    const auto m = decode<DJMemory>(test::json(json));
    EXPECT_TRUE(m) << json << " " << (m ? std::string() : m.error().description().toStdString());
    return m.value_or(DJMemory{});
}

MemoryCue cue(double start, std::optional<double> end = std::nullopt, const char* name = nullptr) {
    MemoryCue c;
    c.start = start;
    c.end = end;
    if (name)
        c.name = QString::fromUtf8(name);
    return c;
}

std::vector<double> starts(const std::vector<MemoryCue>& cues) {
    std::vector<double> out;
    for (const auto& c : cues)
        out.push_back(c.start);
    return out;
}

TEST(DJMemoryTest, EmptyObjectIsTheEmptyMemoryWhichWritesThreeKeys) {
    const DJMemory m = read("{}");
    EXPECT_EQ(m, DJMemory{});
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(test::jsonText(m.toJson()),
              QStringLiteral(R"({"hotCueNames":[null,null,null,null,null,null,null,null],)"
                             R"("hotCues":[null,null,null,null,null,null,null,null],"loops":[]})"));
}

TEST(DJMemoryTest, SlotListsAreFittedToEightSlots) {
    const DJMemory shortList = read(R"({"hotCues":[1,null,3],"hotCueNames":["a"]})");
    EXPECT_EQ(shortList.hotCues[0], 1.0);
    EXPECT_EQ(shortList.hotCues[2], 3.0);
    EXPECT_EQ(shortList.hotCueNames[0], QStringLiteral("a"));
    for (int i = 3; i < 8; ++i)
        EXPECT_FALSE(shortList.hotCues[i]);

    const DJMemory longList = read(R"({"hotCues":[1,2,3,4,5,6,7,8,9,10]})");
    EXPECT_EQ(longList.hotCues[7], 8.0);
    EXPECT_EQ(longList.toJson()[QStringLiteral("hotCues")].toArray().size(), 8);
}

TEST(DJMemoryTest, SlotsWithoutAHotCueLoseNameColourAndLoopEnd) {
    const DJMemory m = read(R"({"hotCues":[10,null,20,30,40],
        "hotCueNames":["Intro","verwaist","  Drop  ",null,null],
        "hotCueColors":[255,16711680,null,16777216,-1],
        "hotLoopEnds":[10.0005,12,20.002,null,39]})");
    EXPECT_EQ(m.hotCueNames[0], QStringLiteral("Intro"));
    EXPECT_EQ(m.hotCueNames[1], std::nullopt);
    EXPECT_EQ(m.hotCueNames[2], QStringLiteral("  Drop  "));  // hot cue names are cleaned by the deck, not here
    EXPECT_EQ(m.hotCueColors[0], CueColor(255));
    EXPECT_EQ(m.hotCueColors[1], std::nullopt);
    EXPECT_EQ(m.hotCueColors[3], CueColor(0));         // low 24 bits
    EXPECT_EQ(m.hotCueColors[4], CueColor(0xFFFFFF));  // −1
    EXPECT_EQ(m.hotLoopEnds[0], std::nullopt);          // not more than 1 ms after the cue
    EXPECT_EQ(m.hotLoopEnds[1], std::nullopt);          // no hot cue
    EXPECT_EQ(m.hotLoopEnds[2], 20.002);
    EXPECT_EQ(m.hotLoopEnds[4], std::nullopt);          // before the cue
}

TEST(DJMemoryTest, BrokenColoursLoopEndsAndMemoryCuesCostOnlyThemselves) {
    const DJMemory m = read(R"({"hotCues":[1,2,3],"bpm":124,
        "hotCueColors":[255,"rot",1.5],
        "hotLoopEnds":[false,4],
        "memoryCues":[{"start":1},{"start":2},{"name":"ohne Start"},{"start":3,"end":"x"},{"start":4}]})");
    EXPECT_EQ(m.bpm, 124.0);
    EXPECT_EQ(m.hotCueColors[0], CueColor(255));
    EXPECT_EQ(m.hotCueColors[1], std::nullopt);
    EXPECT_EQ(m.hotCueColors[2], std::nullopt);
    EXPECT_EQ(m.hotLoopEnds[0], std::nullopt);
    EXPECT_EQ(m.hotLoopEnds[1], 4.0);
    EXPECT_EQ(starts(m.memoryCues), (std::vector<double>{1, 2, 4}));

    const DJMemory notLists = read(R"({"hotCues":[1],"hotCueColors":"x","hotLoopEnds":{},"memoryCues":7,
                                        "gridDownbeatConfidence":"hoch"})");
    EXPECT_EQ(notLists.hotCueColors, DJMemory{}.hotCueColors);
    EXPECT_EQ(notLists.hotLoopEnds, DJMemory{}.hotLoopEnds);
    EXPECT_TRUE(notLists.memoryCues.empty());
    EXPECT_EQ(notLists.gridDownbeatConfidence, std::nullopt);
}

TEST(DJMemoryTest, WrongTypesInTheStrictFieldsFailTheRecord) {
    const char* cases[] = {
        "[]",
        R"({"cuePoint":"1"})",
        R"({"hotCues":[1,"2"]})",
        R"({"hotCues":5})",
        R"({"hotCueNames":[1]})",
        R"({"gridOffset":true})",
        R"({"gridIsManual":1})",
        R"({"gridAnalysisVersion":1.5})",
        R"({"gridConfidence":"x"})",
        R"({"gridBackup":{"offset":1}})",
        R"({"bpm":"128"})",
        R"({"loops":[{"start":1,"beats":4}]})",
        R"({"loops":[{"id":"00000000-0000-0000-0000-000000000001","start":1}]})",
        R"({"introEnd":[]})",
        R"({"outroStart":{}})",
    };
    for (const char* json : cases)
        EXPECT_FALSE(decode<DJMemory>(test::json(json))) << json;
}

TEST(DJMemoryTest, MemoryCuesAreRepairedWhileRead) {
    const DJMemory m = read(R"({"memoryCues":[
        {"id":"00000000-0000-0000-0000-0000000000AA","start":-2,"name":"   Aufbau \n","color":"blau"},
        {"start":5,"end":5.0005,"name":"     "},
        {"start":8,"end":9,"name":"1234567890123456789012345678901234567890123456789012345678901234567890","color":16777471}]})");
    ASSERT_EQ(m.memoryCues.size(), 3u);
    const MemoryCue& first = m.memoryCues[0];
    EXPECT_EQ(first.id, QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000AA")));
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.name, QStringLiteral("Aufbau"));
    EXPECT_EQ(first.color, std::nullopt);
    EXPECT_EQ(m.memoryCues[1].end, std::nullopt);
    EXPECT_EQ(m.memoryCues[1].name, std::nullopt);
    EXPECT_FALSE(m.memoryCues[1].id.isNull());
    EXPECT_EQ(m.memoryCues[2].end, 9.0);
    EXPECT_EQ(m.memoryCues[2].name->size(), 64);
    EXPECT_EQ(m.memoryCues[2].color, CueColor(0xFF));
}

TEST(DJMemoryTest, NormalisingSortsAndDropsNearDuplicates) {
    const struct {
        const char* name;
        std::vector<MemoryCue> cues;
        std::vector<std::pair<double, std::optional<double>>> expected;
    } cases[] = {
        {"within 5 ms without ends", {cue(10.004), cue(10.0)}, {{10.0, std::nullopt}}},
        {"6 ms apart", {cue(10.0), cue(10.006)}, {{10.0, std::nullopt}, {10.006, std::nullopt}}},
        {"with and without end both stay", {cue(10.0, 12.0), cue(10.0)}, {{10.0, std::nullopt}, {10.0, 12.0}}},
        {"ends within 5 ms", {cue(10.0, 12.0), cue(10.002, 12.004)}, {{10.0, 12.0}}},
        {"ends apart", {cue(10.0, 12.0), cue(10.002, 13.0)}, {{10.0, 12.0}, {10.002, 13.0}}},
        {"compared with every kept cue", {cue(1.0), cue(1.003, 4.0), cue(1.004)}, {{1.0, std::nullopt}, {1.003, 4.0}}},
        {"sorted by start", {cue(30), cue(5), cue(12)}, {{5, std::nullopt}, {12, std::nullopt}, {30, std::nullopt}}},
    };
    for (const auto& c : cases) {
        const auto result = DJMemory::normalizedMemoryCues(c.cues);
        std::vector<std::pair<double, std::optional<double>>> got;
        for (const auto& r : result)
            got.emplace_back(r.start, r.end);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // Of equal cues the first in order survives.
    auto first = cue(2.0, std::nullopt, "erste");
    const auto kept = DJMemory::normalizedMemoryCues({first, cue(2.0, std::nullopt, "zweite")});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], first);
}

TEST(DJMemoryTest, CleanNameTrimsAndCutsByCharacters) {
    EXPECT_EQ(DJMemory::cleanName(std::nullopt, 5), std::nullopt);
    EXPECT_EQ(DJMemory::cleanName(QStringLiteral(" \n\t "), 5), std::nullopt);
    EXPECT_EQ(DJMemory::cleanName(QStringLiteral("  Hook  "), 64), QStringLiteral("Hook"));
    EXPECT_EQ(DJMemory::cleanCueName(QStringLiteral("Zwanzig Zeichen lang")), QStringLiteral("Zwanzig Zeiche"));
    EXPECT_EQ(DJMemory::cleanCueName(QStringLiteral("      ")), std::nullopt);
    // An accent written as a combining mark and an emoji flag count as one character each.
    EXPECT_EQ(DJMemory::cleanName(QStringLiteral("Cafe\u0301 Bar"), 4), QStringLiteral("Cafe\u0301"));
    EXPECT_EQ(DJMemory::cleanName(QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1E9\U0001F1EA"), 1),
              QStringLiteral("\U0001F1E9\U0001F1EA"));
}

TEST(DJMemoryTest, IsEmptyCountsOnlyCuesLoopsAndMarks) {
    DJMemory tempoOnly;
    tempoOnly.bpm = 128;
    tempoOnly.gridConfidence = 0.9;
    tempoOnly.gridIsManual = true;
    tempoOnly.gridAnalysisVersion = 3;
    tempoOnly.gridBackup = DJMemory::GridBackup{.offset = 0.1, .bpm = 127};
    EXPECT_TRUE(tempoOnly.isEmpty());

    const auto notEmpty = [](auto change) {
        DJMemory m;
        change(m);
        return !m.isEmpty();
    };
    EXPECT_TRUE(notEmpty([](DJMemory& m) { m.introEnd = 16; }));
    EXPECT_TRUE(notEmpty([](DJMemory& m) { m.outroStart = 200; }));
    EXPECT_TRUE(notEmpty([](DJMemory& m) { m.cuePoint = 0; }));
    EXPECT_TRUE(notEmpty([](DJMemory& m) { m.hotCues[7] = 1; }));
    EXPECT_TRUE(notEmpty([](DJMemory& m) { m.gridOffset = 0.2; }));
    EXPECT_TRUE(notEmpty([](DJMemory& m) { m.loops.push_back({}); }));
    EXPECT_TRUE(notEmpty([](DJMemory& m) { m.memoryCues.push_back(cue(1)); }));
}

TEST(DJMemoryTest, AFullMemorySurvivesARoundTripAndWritesOnlyWhatItHolds) {
    DJMemory m;
    m.cuePoint = 0.25;
    m.hotCues[0] = 12.5;
    m.hotCueNames[0] = QStringLiteral("Drop");
    m.hotCueColors[0] = CueColor::Swatch::green;
    m.hotLoopEnds[0] = 14.5;
    m.gridOffset = 0.031;
    m.gridIsManual = false;
    m.gridAnalysisVersion = 4;
    m.gridConfidence = 0.82;
    m.gridDownbeatConfidence = 0.4;
    m.gridBackup = DJMemory::GridBackup{.offset = 0.03, .bpm = 127.9};
    m.bpm = 128;
    m.loops.push_back({.start = 64, .beats = 8, .name = QStringLiteral("Break")});
    m.loops.push_back({.start = 96, .beats = 0.5, .name = std::nullopt});
    m.introEnd = 30;
    m.outroStart = 300;
    m.memoryCues = {cue(5, 9, "Vers"), cue(60)};
    m.memoryCues[0].color = CueColor(0x123456);

    const QJsonValue written = m.toJson();
    EXPECT_EQ(written.toObject().size(), 16);
    EXPECT_EQ(written[QStringLiteral("hotCueColors")].toArray().at(0).toInt(), 0x28E214);
    EXPECT_FALSE(written[QStringLiteral("loops")].toArray().at(1).toObject().contains(QStringLiteral("name")));
    EXPECT_EQ(test::jsonText(written[QStringLiteral("memoryCues")].toArray().at(1)),
              QStringLiteral(R"({"id":"%1","start":60})").arg(m.memoryCues[1].id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_EQ(decode<DJMemory>(written), m);

    DJMemory other = m;
    other.hotLoopEnds[0] = 15;
    EXPECT_NE(other, m);
}

TEST(CueColorTest, ComponentsSwatchesAndLabels) {
    EXPECT_EQ(CueColor::fromComponents(255, 0, 128), CueColor(0xFF0080));
    EXPECT_EQ(CueColor::fromComponents(0, 0, 0), CueColor(0));
    EXPECT_EQ(CueColor::fromComponents(256, 0, 0), std::nullopt);
    EXPECT_EQ(CueColor::fromComponents(-1, 0, 0), std::nullopt);
    EXPECT_EQ(CueColor::fromComponents(0, 0, 256), std::nullopt);

    EXPECT_EQ(CueColor(0xE62828).swatch(), CueColor::Swatch::red);
    EXPECT_EQ(CueColor(0xE62829).swatch(), std::nullopt);
    EXPECT_EQ(CueColor::allSwatches.front(), CueColor::Swatch::pink);
    EXPECT_EQ(CueColor::allSwatches.back(), CueColor::Swatch::purple);
    EXPECT_EQ(CueColor::label(CueColor::Swatch::green), QStringLiteral("Grün"));
    EXPECT_EQ(CueColor::label(CueColor::Swatch::aqua), QStringLiteral("Aqua"));

    EXPECT_EQ(test::jsonText(CueColor(0x305AFF).toJson()), QString::number(0x305AFF));
    EXPECT_EQ(decode<CueColor>(test::json("33554431")), CueColor(0xFFFFFF));
    EXPECT_FALSE(decode<CueColor>(test::json("\"#FF0000\"")));
}

}  // namespace
}  // namespace marovelle
