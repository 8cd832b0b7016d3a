#include <QBuffer>

#include <gtest/gtest.h>

#include "library/formats/RekordboxConversion.h"
#include "library/formats/RekordboxLibrary.h"

using namespace marovelle;
using Mark = RekordboxLibrary::Mark;
using Track = RekordboxLibrary::Track;

namespace {

Mark mark(int type, int num, double start, std::optional<double> end = std::nullopt, const QString& name = {}) {
    Mark m;
    m.type = type;
    m.num = num;
    m.start = start;
    m.end = end;
    m.name = name;
    return m;
}

Track gridTrack(double start, double bpm, int beat) {
    Track t;
    t.id = QStringLiteral("1");
    t.gridStart = start;
    t.gridBPM = bpm;
    t.gridBeat = beat;
    return t;
}

Track markTrack(std::vector<Mark> marks, std::optional<double> bpm = 120) {
    Track t;
    t.id = QStringLiteral("1");
    t.bpm = bpm;
    t.marks = std::move(marks);
    return t;
}

}  // namespace

TEST(RekordboxConversion, GridLandsOnTheFirstBeatOfABar) {
    const struct {
        Track track;
        double shift;
        double offset;
    } cases[] = {
        {gridTrack(1.25, 120, 3), 0, 0.25},
        {gridTrack(0.3, 120, 2), 0.0250567, 1.7749433},
        {gridTrack(-0.0003, 120, 1), 0, 0},
        {gridTrack(-1e12, 120, 1), 0, 0},  // far out: one jump, not a trillion steps
    };
    for (const auto& c : cases) {
        const auto memory = c.track.djMemory(c.shift);
        ASSERT_TRUE(memory && memory->gridOffset);
        EXPECT_NEAR(*memory->gridOffset, c.offset, 1e-9) << c.track.gridStart.value();
        EXPECT_EQ(memory->gridIsManual, true);
        EXPECT_EQ(memory->bpm, c.track.gridBPM);
    }
}

TEST(RekordboxConversion, HotCues) {
    const auto memory = markTrack({
        mark(0, 2, 5.0, std::nullopt, QStringLiteral("  Twenty characters!  ")),
        mark(0, 2, 9.0),  // a second mark for the slot is ignored
        mark(4, 3, 10.0, 10.0005),  // too short for a loop
        mark(4, 4, 0.01, 2.01, QStringLiteral("   ")),
        mark(0, 8, 1.0), mark(1, 5, 1.0),  // no slot, no kind
    }).djMemory(0.02);
    ASSERT_TRUE(memory);
    EXPECT_DOUBLE_EQ(*memory->hotCues[2], 4.98);
    EXPECT_EQ(memory->hotCueNames[2], QStringLiteral("Twenty charact"));
    EXPECT_DOUBLE_EQ(*memory->hotCues[3], 9.98);
    EXPECT_FALSE(memory->hotLoopEnds[3]);
    // The start is clamped at 0 and the loop keeps its length.
    EXPECT_EQ(memory->hotCues[4], 0.0);
    EXPECT_DOUBLE_EQ(*memory->hotLoopEnds[4], 2.0);
    EXPECT_FALSE(memory->hotCueNames[4]);
    EXPECT_FALSE(memory->hotCues[5]);
    EXPECT_FALSE(memory->cuePoint);
}

TEST(RekordboxConversion, CuePointMemoryCuesAndSavedLoops) {
    std::vector<Mark> marks{
        mark(3, -1, 2.0),
        mark(4, -1, 20.0, 21.98, QStringLiteral("Four beats")),  // 3.96 beats: a 4-beat loop
        mark(4, -1, 30.0, 31.5),                                // 3 beats: only a memory cue
        mark(0, -1, 40.0, std::nullopt, QString(70, u'x')),
    };
    auto memory = markTrack(marks).djMemory(0);
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->cuePoint, 2.0);
    ASSERT_EQ(memory->memoryCues.size(), 3u);  // the type 3 mark is the cue point only
    EXPECT_EQ(memory->memoryCues[0].end, 21.98);
    EXPECT_EQ(memory->memoryCues[2].name->size(), 64);
    ASSERT_EQ(memory->loops.size(), 1u);
    EXPECT_EQ(memory->loops[0].beats, 4);
    EXPECT_EQ(memory->loops[0].start, 20.0);
    EXPECT_EQ(memory->loops[0].name, QStringLiteral("Four beats"));
    // The tempo comes from AverageBpm, but without TEMPO there is no grid and no bpm.
    EXPECT_FALSE(memory->gridOffset);
    EXPECT_FALSE(memory->bpm);

    // At most eight saved loops.
    std::vector<Mark> loops;
    for (int i = 0; i < 9; ++i)
        loops.push_back(mark(4, -1, i * 10.0, i * 10.0 + 2.0));
    EXPECT_EQ(markTrack(loops).djMemory(0)->loops.size(), 8u);
    // Without any tempo memory loops stay memory cues.
    EXPECT_TRUE(markTrack(loops, std::nullopt).djMemory(0)->loops.empty());
    // Nothing to take over.
    EXPECT_FALSE(markTrack({}, 128).djMemory(0));
    EXPECT_FALSE(markTrack({mark(2, -1, 1.0)}).djMemory(0));
}

TEST(RekordboxConversion, MergeKeepsWhatTheTrackHas) {
    DJMemory imported = *gridTrack(0.5, 128, 1).djMemory(0);
    imported.cuePoint = 1.0;
    imported.hotCues[0] = 2.0;
    imported.loops = {{QUuid::createUuid(), 3.0, 4, std::nullopt}};
    imported.memoryCues = {{QUuid::createUuid(), 4.0, std::nullopt, std::nullopt, std::nullopt}};

    DJMemory analysed;
    analysed.gridOffset = 0.1;
    analysed.gridIsManual = false;
    analysed.gridAnalysisVersion = 3;
    analysed.bpm = 127.9;
    analysed.hotCues[5] = 9.0;
    analysed.introEnd = 30;
    const DJMemory merged = mergingImport(analysed, imported);
    EXPECT_EQ(merged.gridOffset, 0.5);
    EXPECT_EQ(merged.bpm, 128);
    EXPECT_EQ(merged.gridIsManual, true);
    EXPECT_FALSE(merged.gridAnalysisVersion);
    EXPECT_EQ(merged.hotCues, analysed.hotCues);  // one own hot cue keeps them all
    EXPECT_EQ(merged.cuePoint, 1.0);
    EXPECT_EQ(merged.loops, imported.loops);
    EXPECT_EQ(merged.memoryCues, imported.memoryCues);
    EXPECT_EQ(merged.introEnd, 30);

    DJMemory manual = analysed;
    manual.gridIsManual = true;
    manual.cuePoint = 7.0;
    const DJMemory kept = mergingImport(manual, imported);
    EXPECT_EQ(kept.gridOffset, 0.1);
    EXPECT_EQ(kept.bpm, 127.9);
    EXPECT_EQ(kept.gridAnalysisVersion, 3);
    EXPECT_EQ(kept.cuePoint, 7.0);

    EXPECT_EQ(mergingImport(DJMemory(), imported).hotCues, imported.hotCues);
}

// What the export writes, the import reads back as the same preparation (positions to
// the written millisecond), with the MP3 time shift applied both ways.
TEST(RekordboxConversion, ExportAndImportRoundTrip) {
    const double shift = 0.0250567;
    DJMemory memory;
    memory.gridOffset = 0.25;
    memory.gridIsManual = true;
    memory.bpm = 124;
    memory.cuePoint = 1.5;
    memory.memoryCues = {
        {QUuid::createUuid(), 1.5, std::nullopt, QStringLiteral("Cue"), std::nullopt},
        {QUuid::createUuid(), 16.0, 16.0 + 8 * 60 / 124.0, QStringLiteral("Eight"), CueColor(0x305AFF)},
    };
    memory.loops = {{QUuid::createUuid(), 16.0, 8, QStringLiteral("Eight")}};
    memory.hotCues[0] = 3.0;
    memory.hotCueNames[0] = QStringLiteral("Drop");
    memory.hotCueColors[0] = CueColor(0xE62828);
    memory.hotCues[7] = 90.0;
    memory.hotLoopEnds[7] = 92.0;

    RekordboxLibrary::ExportTrack track;
    track.path = QStringLiteral("/Music/a.mp3");
    track.memory = memory;
    track.timeShift = shift;
    QBuffer xml;
    xml.setData(RekordboxLibrary::write({track}, {}, QStringLiteral("1")));
    xml.open(QIODevice::ReadOnly);
    const auto library = RekordboxLibrary::read(xml);
    ASSERT_TRUE(library && library->tracks.size() == 1);
    const auto back = library->tracks[0].djMemory(shift);
    ASSERT_TRUE(back);

    const double ms = 0.0006;
    EXPECT_NEAR(*back->gridOffset, 0.25, ms);
    EXPECT_EQ(back->bpm, 124);
    EXPECT_NEAR(*back->cuePoint, 1.5, ms);
    ASSERT_EQ(back->memoryCues.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(back->memoryCues[i].start, memory.memoryCues[i].start, ms);
        EXPECT_EQ(back->memoryCues[i].end.has_value(), memory.memoryCues[i].end.has_value());
        EXPECT_EQ(back->memoryCues[i].name, memory.memoryCues[i].name);
        EXPECT_EQ(back->memoryCues[i].color, memory.memoryCues[i].color);
    }
    ASSERT_EQ(back->loops.size(), 1u);
    EXPECT_EQ(back->loops[0].beats, 8);
    EXPECT_EQ(back->loops[0].name, QStringLiteral("Eight"));
    for (int slot = 0; slot < DJMemory::hotCueSlots; ++slot) {
        ASSERT_EQ(back->hotCues[slot].has_value(), memory.hotCues[slot].has_value()) << slot;
        if (!memory.hotCues[slot])
            continue;
        EXPECT_NEAR(*back->hotCues[slot], *memory.hotCues[slot], ms);
        EXPECT_EQ(back->hotCueNames[slot], memory.hotCueNames[slot]);
        EXPECT_EQ(back->hotCueColors[slot], memory.hotCueColors[slot]);
        EXPECT_EQ(back->hotLoopEnds[slot].has_value(), memory.hotLoopEnds[slot].has_value());
    }
    EXPECT_NEAR(*back->hotLoopEnds[7], 92.0, ms);
}
